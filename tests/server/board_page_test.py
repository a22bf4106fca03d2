#!/usr/bin/env python3
"""The boards' page in headless Chromium: the real server with runs on both boards, one of them under a
name full of markup, opened as a phone (412x915 at 2.625, touch) and as a desktop window; the DOM is read
through the DevTools protocol and every shape is shot.

Usage: board_page_test.py SERVER GAME OUT_DIR
"""
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SERVER, GAME, OUT = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))
sys.argv[1:] = []  # the browser test's module reads its own arguments
import browser_test  # noqa: E402  (its DevTools client)

TODAY, DAY = "2027-01-05", 1799107200
WORK = tempfile.mkdtemp(prefix="squadrun-page-")
os.makedirs(OUT, exist_ok=True)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def play(name, *flags):
    rec, rep = os.path.join(WORK, name + ".txt"), os.path.join(WORK, name + ".json")
    subprocess.run([GAME, "--headless", "--mute", "--autoplay", "--frames", "20000", "--record", rec, "--run-report",
                    rep, *flags], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, XDG_DATA_HOME=WORK))
    with open(rec, "rb") as f, open(rep) as g:
        return f.read(), json.load(g)


db = os.path.join(WORK, "board.db")
server = subprocess.Popen([SERVER, "--db", db, "--listen", "127.0.0.1:0", "--today", TODAY], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
port = int(re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)\n", server.stdout.readline()).group(1))
base = f"http://127.0.0.1:{port}"
browser = None
try:
    for i, (name, flags) in enumerate([("Ann", ["--daily", "--clock", str(DAY)]),
                                       ("Bea", ["--daily", "--clock", str(DAY), "--device", "720x1280"]),
                                       ("Ann", ["--clock", "1700000000"]), ("Cy", ["--clock", "1700000977"])]):
        recording, report = play(f"run{i}", *flags)
        board = "daily" if "--daily" in flags else "all"
        req = urllib.request.Request(f"{base}/api/runs?" + urllib.parse.urlencode({"name": name, "board": board}),
                                     data=recording, method="POST",
                                     headers={"X-Run-Report": json.dumps(report), "Content-Type": "text/plain"})
        run_id = json.load(urllib.request.urlopen(req))["id"]
        while json.load(urllib.request.urlopen(f"{base}/api/runs/{run_id}"))["status"] == "queued":
            time.sleep(0.05)
    # A name the server would refuse, put in the database behind its back: the page must show it as text.
    markup = "<img src=x onerror=alert(1)>"
    with sqlite3.connect(db) as conn:
        conn.execute("INSERT INTO runs (name, board, client, submitted_ms, recording, claimed_report, status,"
                     " recording_hash, levels, distance, coins) VALUES (?, 'all', 'x', 1, '', '{}', 'verified',"
                     " 'planted', '333333 11111 11111 11111', 1, 0)", (markup,))

    profile = tempfile.mkdtemp(prefix="squadrun-chromium-", dir=WORK)
    browser = browser_test.Browser(profile)
    browser.open_page()
    shapes = [("phone", 412, 915, 2.625, True), ("small-phone", 360, 640, 2, True), ("tablet", 768, 1024, 2, True),
              ("desktop", 1280, 720, 1, False)]
    for shape, width, height, ratio, mobile in shapes:
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                     mobile=mobile)
        browser.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5)
        browser.navigate(f"{base}/?name=Ann")
        browser.wait_for("document.readyState === 'complete' && document.querySelectorAll('table').length === 2",
                         what="the page")
        page = browser.evaluate("""(() => {
            const tables = [...document.querySelectorAll('table')].map(t => [...t.rows].slice(1).map(r => ({
                own: r.classList.contains('own'), cells: [...r.cells].map(c => c.textContent)})));
            return {tables, headings: [...document.querySelectorAll('h2')].map(h => h.textContent),
                    images: document.images.length, scripts: document.scripts.length,
                    overflow: document.documentElement.scrollWidth > window.innerWidth};
        })()""")
        daily, alltime = page["tables"]
        check(page["headings"][0].startswith(f"Daily run {TODAY}") and page["headings"][1] == "All time",
              f"{shape}: a heading per board: {page['headings']}")
        check([r["cells"][1] for r in daily] in (["Ann (you)", "Bea"], ["Bea", "Ann (you)"]),
              f"{shape}: the daily board: {daily}")
        check([r["own"] for r in daily] == [r["cells"][1] == "Ann (you)" for r in daily], f"{shape}: own daily row")
        names = [r["cells"][1] for r in alltime]
        check(markup in names and page["images"] == 0 and page["scripts"] == 0,
              f"{shape}: the planted name is text, not an element: {names}")
        check(sum(r["own"] for r in alltime) == 2 and all(r["own"] == r["cells"][1].startswith("Ann") for r in alltime),
              f"{shape}: Ann's rows, and only hers, are marked: {alltime}")
        check(alltime[-1]["cells"][4] == "333333 11111 11111 11111", f"{shape}: levels shown beside the score")
        distances = [int(r["cells"][2]) for r in alltime]
        check(distances == sorted(distances, reverse=True), f"{shape}: ordered by distance: {distances}")
        check(not page["overflow"], f"{shape}: the page fits the width")
        browser.screenshot(os.path.join(OUT, f"board-{shape}.png"))
finally:
    if browser:
        browser.close()
    server.terminate()
    server.wait()
    shutil.rmtree(WORK, ignore_errors=True)
print(f"{len(failures)} failure(s); screenshots in {OUT}")
sys.exit(1 if failures else 0)
