#!/usr/bin/env python3
"""The boards' line under the page's canvas, in headless Chromium as a phone (412x915 at 2.625, touch): the
page opened with ?board=URL&name=NAME&daily=1 plays the daily run, the captain stands until he falls, the line
offers the run, and a tap sends it to a real boards' server (the native build's), which replays and verifies
it. A reload finds nothing left to send.

Usage: board_line_test.py SITE_DIR SERVER OUT_DIR   (exit 77, skipped, when the native server is not built)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

SITE, SERVER, OUT = (os.path.abspath(a) for a in sys.argv[1:4])
if not os.access(SERVER, os.X_OK):
    print(f"skipped: no boards' server at {SERVER} (the native build makes it)")
    sys.exit(77)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.argv[1:] = []
import browser_test  # noqa: E402  (its DevTools client)

ROOT = browser_test.ROOT
TODAY, DAY = "2027-01-05", 1799107200
WIDTH, HEIGHT, RATIO = 412, 915, 2.625
READY = "!!document.getElementById('cover') && document.getElementById('cover').classList.contains('ready')"
os.makedirs(OUT, exist_ok=True)
work = tempfile.mkdtemp(prefix="squadrun-board-line-")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


server = subprocess.Popen([SERVER, "--db", os.path.join(work, "board.db"), "--listen", "127.0.0.1:0", "--today",
                           TODAY], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
board = "http://127.0.0.1:" + re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)\n", server.stdout.readline()).group(1)
port = browser_test.free_port()
site = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "serve-web.sh"), str(port)],
                        env=dict(os.environ, SQUADRUN_SITE=SITE), stdout=subprocess.DEVNULL)
browser = None
try:
    end = time.time() + 20
    while time.time() < end:
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=1)
            break
        except OSError:
            time.sleep(0.1)
    browser = browser_test.Browser(os.path.join(work, "profile"))
    browser.open_page()
    browser.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=RATIO, mobile=True)
    url = f"http://127.0.0.1:{port}/?clock={DAY}&daily=1&name=Ann&board={board}"
    browser.navigate(url)
    browser.wait_for(READY, 120, "the cover")
    line = browser.evaluate("""(() => { const l = document.getElementById('board-line'), c = document.getElementById('canvas');
        return {text: l.textContent, top: l.getBoundingClientRect().top, bottom: c.getBoundingClientRect().bottom,
                height: innerHeight}; })()""")
    check(line["text"].startswith("Daily run to the board as Ann"), f"the line names the board and the player: {line}")
    check(abs(line["top"] - line["bottom"]) < 1 and line["bottom"] < line["height"],
          f"the canvas ends where the line begins: {line}")
    browser.screenshot(os.path.join(OUT, "board-line-cover.png"))
    browser.tap(WIDTH / 2, HEIGHT / 2)
    # The daily run opens in the battle; the captain, never steered, falls within a minute of play.
    browser.wait_for("!document.querySelector('#board-line button').hidden", 180, "the line's offer to send")
    browser.screenshot(os.path.join(OUT, "board-line-offer.png"))
    check("Send this run to the board as Ann" in browser.evaluate("document.getElementById('board-line').textContent"),
          "the line offers the run")
    browser.evaluate("document.querySelector('#board-line button').click()")
    browser.wait_for("/Sent as run/.test(document.getElementById('board-line').textContent)", 30, "the run sent")
    browser.screenshot(os.path.join(OUT, "board-line-sent.png"))
    run = {}
    end = time.time() + 60
    while time.time() < end:
        run = json.load(urllib.request.urlopen(f"{board}/api/runs/1"))
        if run["status"] != "queued":
            break
        time.sleep(0.1)
    check(run.get("status") == "verified" and run.get("board") == "daily" and run.get("day") == TODAY,
          f"the page's run was replayed and verified on the daily board: {run.get('status')} {run.get('reason')}")
    # The sent run leaves the outbox in the browser's storage too before the page is reloaded.
    browser.wait_for("!window.squadrun.savePending()", 10, "the outbox to reach IndexedDB")
    browser.navigate(url)
    browser.wait_for(READY, 120, "the cover again")
    check(browser.evaluate("window.squadrun.boardRuns().length") == 0 and
          browser.evaluate("document.querySelector('#board-line button').hidden"), "nothing is left to send")
finally:
    if browser:
        browser.close()
    site.terminate()
    server.terminate()
    site.wait()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
print(f"{len(failures)} failure(s); shots in {OUT}")
sys.exit(1 if failures else 0)
