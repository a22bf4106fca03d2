#!/usr/bin/env python3
"""How long a phone player waits: the page's load on a throttled phone, first and second visit.

usage: bench/web_load.py [--site DIR] [--profile NAME]... [--runs N] [--json FILE]

Serves the site (build-web/site) with scripts/serve-web.sh on 127.0.0.1 and opens it in headless
Chromium, driven over the DevTools protocol, as a 412x915 touch phone at device pixel ratio 2.625 with
the CPU slowed 4 times and the network shaped to a profile ("4G": 9 Mbps, 40 ms; "Fast 3G": 1.6 Mbps,
150 ms). Each run starts from an empty browser profile: the first visit taps the cover as soon as it
says TAP TO PLAY, waits for the menu, taps PLAY and waits for the battle, then lets the page finish
whatever it fetches; the second visit reloads the page (the service worker in charge) and taps again.
The shaping is applied to the page and to every worker it starts, the service worker included.

It prints one table: for each profile the milliseconds from opening the page to the cover's TAP TO
PLAY, to the menu's first frame and, after tapping PLAY, to the battle; on the second visit from the
tap to the menu's first frame; and the bytes: received before the menu's first frame, for the whole
game, and sent by the server in all (with the files it sent more than once). The bytes are as they
went over the wire (compressed where the server compressed them). A benchmark, not a test: nothing
is asserted, and the figures depend on the machine.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
_argv, sys.argv = sys.argv, sys.argv[:1]  # the test module reads its own arguments when imported
import browser_test  # noqa: E402  (its DevTools client over a pipe)

sys.argv = _argv

WIDTH, HEIGHT, RATIO = 412, 915, 2.625
CPU_SLOWDOWN = 4
# name: (download bits per second, round trip in ms, upload bits per second)
PROFILES = {"4G": (9_000_000, 40, 9_000_000), "Fast 3G": (1_600_000, 150, 750_000)}
CLOCK = 1700000000

# Injected before the page's own scripts: the moment the cover turns ready, by the page's clock.
WATCH_COVER = """
new MutationObserver(function (changes, observer) {
  var cover = document.getElementById('cover');
  if (cover && cover.classList.contains('ready') && window.benchCoverReadyMs === undefined) {
    window.benchCoverReadyMs = performance.now();
  }
}).observe(document, {subtree: true, childList: true, attributes: true, attributeFilter: ['class']});
"""


class Phone(browser_test.Browser):
    """A browser whose page and workers are all shaped to one phone profile; it counts the bytes of
    every response that came over the network (not those a service worker answered)."""

    def __init__(self, profile_dir, network):
        super().__init__(profile_dir)
        self.network = network
        self.received = 0
        self.sessions = set()
        self.from_worker = set()

    def send(self, session, method, **params):
        """A command whose reply is not waited for (a worker paused at its start answers only once it
        runs, and the commands before its resumption are carried out in order)."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params, "sessionId": session}
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")

    def shape(self, session):
        down, rtt, up = self.network
        self.send(session, "Network.enable")
        self.send(session, "Network.emulateNetworkConditions", offline=False, latency=rtt,
                  downloadThroughput=down / 8, uploadThroughput=up / 8)

    def drain(self):
        """Shapes each newly attached worker and counts the bytes of finished responses."""
        events, self.events = self.events, []
        for event in events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Target.attachedToTarget":
                session = params["sessionId"]
                if session not in self.sessions:
                    self.sessions.add(session)
                    self.shape(session)
                    self.send(session, "Runtime.runIfWaitingForDebugger")
            elif method == "Network.responseReceived":
                if params["response"].get("fromServiceWorker") or params["response"].get("fromDiskCache"):
                    self.from_worker.add((event.get("sessionId"), params["requestId"]))
            elif method == "Network.loadingFinished":
                if (event.get("sessionId"), params["requestId"]) not in self.from_worker:
                    self.received += int(params.get("encodedDataLength", 0))
        if self.events:
            self.drain()

    def evaluate(self, expression):
        value = super().evaluate(expression)
        self.drain()
        return value

    def open_phone(self):
        target = self.call("Target.createTarget", session=False, url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", session=False, targetId=target, flatten=True)["sessionId"]
        self.sessions.add(self.session)
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Network.enable")
        down, rtt, up = self.network
        self.call("Network.emulateNetworkConditions", offline=False, latency=rtt, downloadThroughput=down / 8,
                  uploadThroughput=up / 8)
        # Workers the page starts (the service worker among them) wait until they are shaped too.
        self.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True)
        self.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=RATIO,
                  mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.call("Emulation.setCPUThrottlingRate", rate=CPU_SLOWDOWN)
        self.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_COVER)

    def wait(self, expression, timeout):
        end = time.time() + timeout
        while time.time() < end:
            if self.evaluate(expression):
                return True
            time.sleep(0.05)
        raise TimeoutError(expression)


def state(phone):
    return json.loads(phone.evaluate("window.squadrun.state()"))


def to_css(design, visible_height):
    """A design point (640 wide, y up) in CSS pixels of the full-viewport canvas (412x915 is within
    the portrait limits)."""
    scale = WIDTH / 640
    return design[0] * scale, HEIGHT - design[1] * scale


def find_button(scene, title):
    def walk(node):
        if node.get("visible", True) and node.get("type") == "Button" and node.get("text") == title:
            return node
        for child in node.get("children", []):
            found = walk(child)
            if found:
                return found
        return None

    return walk(scene["root"])


def visit(phone, url, play):
    """One visit: open, tap the cover when it is ready, wait for the menu; with `play`, tap PLAY and
    wait for the battle. Times in ms by the page's clock (from the navigation's start)."""
    figures = {}
    phone.navigate(url)
    phone.wait("window.benchCoverReadyMs !== undefined && window.squadrun !== undefined", 300)
    figures["coverReadyMs"] = phone.evaluate("window.benchCoverReadyMs")
    tapped = phone.evaluate("performance.now()")
    phone.tap(WIDTH / 2, HEIGHT / 2)
    phone.wait("window.squadrunFirstFrameMs !== undefined", 300)
    figures["menuFirstFrameMs"] = phone.evaluate("window.squadrunFirstFrameMs")
    figures["tapToMenuMs"] = figures["menuFirstFrameMs"] - tapped
    figures["bytesBeforeMenu"] = phone.received
    if not play:
        return figures
    # The menu takes touches once its screen change is over (40 ticks).
    phone.wait("JSON.parse(window.squadrun.state()).screen === 'FirstPage'", 60)
    begun = state(phone)["frame"]
    phone.wait("JSON.parse(window.squadrun.state()).frame > %d" % (begun + 45), 120)
    s = state(phone)
    button = find_button(json.loads(phone.evaluate("window.squadrun.scene()")), "PLAY")
    x, y = to_css(button["screen"], s["visibleSize"][1])
    play_at = phone.evaluate("performance.now()")
    phone.tap(x, y)
    phone.wait("JSON.parse(window.squadrun.state()).screen === 'BattleScene'", 300)
    figures["playToBattleMs"] = phone.evaluate("performance.now()") - play_at
    return figures


def settle(phone, server_log, quiet=3.0, timeout=300):
    """Waits until neither the page nor the server has moved a byte for `quiet` seconds."""
    end = time.time() + timeout
    last = (-1, -1)
    since = time.time()
    while time.time() < end:
        phone.evaluate("1")
        now = (phone.received, os.path.getsize(server_log) if os.path.exists(server_log) else 0)
        if now != last:
            last, since = now, time.time()
        elif time.time() - since >= quiet:
            return
        time.sleep(0.2)


def served(server_log):
    total, counts = 0, {}
    if os.path.exists(server_log):
        with open(server_log) as f:
            for line in f:
                entry = json.loads(line)
                total += entry["bytes"]
                if entry["status"] == 200:
                    counts[entry["path"]] = counts.get(entry["path"], 0) + 1
    return total, sorted(p for p, n in counts.items() if n > 1)


def run(site, name, network):
    port = browser_test.free_port()
    work = tempfile.mkdtemp(prefix="squadrun-load-")
    log = os.path.join(work, "served.jsonl")
    env = dict(os.environ, SQUADRUN_SITE=site, SQUADRUN_SERVE_LOG=log)
    server = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "serve-web.sh"), str(port)], env=env,
                              stdout=subprocess.DEVNULL)
    phone = None
    try:
        end = time.time() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.time() > end or server.poll() is not None:
                    raise
                time.sleep(0.1)
        url = "http://127.0.0.1:%d/?clock=%d" % (port, CLOCK)
        phone = Phone(os.path.join(work, "profile"), network)
        phone.open_phone()
        first = visit(phone, url, play=True)
        settle(phone, log)
        first["bytesWholeGame"] = phone.received
        first["bytesServed"], first["sentTwice"] = served(log)
        served_before = first["bytesServed"]
        second = visit(phone, url, play=False)
        settle(phone, log)
        second["bytesServed"] = served(log)[0] - served_before
        return {"profile": name, "first": first, "second": second}
    finally:
        if phone:
            phone.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


def mb(n):
    return "%.2f MB" % (n / 1e6)


def s(ms):
    return "%.1f s" % (ms / 1000)


def table(results):
    rows = [
        ("cover says TAP TO PLAY, first visit", lambda r: s(r["first"]["coverReadyMs"])),
        ("menu's first frame, first visit", lambda r: s(r["first"]["menuFirstFrameMs"])),
        ("first battle frame after tapping PLAY, first visit", lambda r: s(r["first"]["playToBattleMs"])),
        ("tap to the menu's first frame, second visit", lambda r: s(r["second"]["tapToMenuMs"])),
        ("cover says TAP TO PLAY, second visit", lambda r: s(r["second"]["coverReadyMs"])),
        ("bytes before the menu's first frame", lambda r: mb(r["first"]["bytesBeforeMenu"])),
        ("bytes for the whole game (received)", lambda r: mb(r["first"]["bytesWholeGame"])),
        ("bytes the server sent, first visit", lambda r: mb(r["first"]["bytesServed"])),
        ("files sent twice, first visit", lambda r: ", ".join(r["first"]["sentTwice"]) or "none"),
        ("bytes the server sent, second visit", lambda r: mb(r["second"]["bytesServed"])),
    ]
    head = "| Measure | " + " | ".join(r["profile"] for r in results) + " |"
    lines = [head, "|---|" + "---|" * len(results)]
    for label, cell in rows:
        lines.append("| %s | %s |" % (label, " | ".join(cell(r) for r in results)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--profile", action="append", choices=sorted(PROFILES))
    parser.add_argument("--runs", type=int, default=1, help="runs of each profile; the table shows the median")
    parser.add_argument("--json", help="also write every run's figures here")
    args = parser.parse_args()
    if not browser_test.chromium():
        sys.exit("web_load: no chromium (bash scripts/install-web-deps.sh installs it)")
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("web_load: no site in %s; build it with: cmake --preset web && cmake --build --preset web"
                 % args.site)
    results, every = [], []
    for name in args.profile or ["4G", "Fast 3G"]:
        runs = [run(os.path.abspath(args.site), name, PROFILES[name]) for _ in range(args.runs)]
        every.extend(runs)
        runs.sort(key=lambda r: r["first"]["menuFirstFrameMs"])
        results.append(runs[len(runs) // 2])
        print("web_load: %s done" % name, file=sys.stderr)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(every, f, indent=2)
    print(table(results))


if __name__ == "__main__":
    main()
