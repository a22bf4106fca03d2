#!/usr/bin/env python3
"""A window run recorded with --record replays headless to the identical state dump.

The real window runs under Xvfb with the mouse driven by xdotool: PLAY, then a few drags that steer the
captain; the run is ended by a quit request. Its final state dump (written after its last tick) must
equal the dump of `--headless --replay` of the recording, which runs to the recording's last tick.

usage: record_window.py SQUADRUN RES_DIR
Without a display it runs itself again under xvfb-run.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

DEVICE = (640, 960)


def fail(message):
    print("record_window: FAIL: " + message)
    sys.exit(1)


def inner(squadrun, res, work):
    rec = os.path.join(work, "rec.txt")
    window_state = os.path.join(work, "window.json")
    game = subprocess.Popen([squadrun, "--renderer", "software", "--mute", "--device", "%dx%d" % DEVICE,
                             "--res", res, "--save-dir", os.path.join(work, "save"), "--record", rec,
                             "--dump-state", window_state])
    try:
        found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^Squad Run$"], capture_output=True, text=True)
        ids = found.stdout.split()
        if not ids:
            fail("no window titled 'Squad Run' appeared")
        window = ids[0]
        time.sleep(1.0)

        def xdo(*args):
            subprocess.run(["xdotool"] + list(args), check=True)

        # PLAY at (320, 768) in design units: y is counted from the bottom.
        xdo("mousemove", "--window", window, "320", str(DEVICE[1] - 768))
        xdo("click", "1")
        time.sleep(2.0)  # the screen change
        xdo("mousemove", "--window", window, "320", "700")
        xdo("mousedown", "1")
        for x, y in ((250, 690), (200, 650), (260, 720), (400, 760), (430, 700), (330, 640)):
            time.sleep(0.3)
            xdo("mousemove", "--window", window, str(x), str(y))
        xdo("mouseup", "1")
        time.sleep(1.0)
    finally:
        game.terminate()  # SDL turns SIGTERM into a quit request
        try:
            code = game.wait(timeout=20)
        except subprocess.TimeoutExpired:
            game.kill()
            fail("the program did not exit after the quit request")
    if code != 0:
        fail("the window run exited %d" % code)
    with open(rec) as f:
        lines = f.read().splitlines()
    moves = [l for l in lines if " move " in l]
    if len(moves) < 3 or not lines[-1].startswith("# end "):
        fail("the recording holds %d moves and ends %r" % (len(moves), lines[-1] if lines else ""))
    replay_state = os.path.join(work, "replay.json")
    subprocess.run([squadrun, "--headless", "--res", res, "--replay", rec, "--dump-state", replay_state],
                   check=True, timeout=120)
    with open(window_state) as f:
        window = json.load(f)
    with open(replay_state) as f:
        replay = json.load(f)
    if window.get("screen") != "BattleScene":
        fail("the window run did not reach the battle: %s" % window.get("screen"))
    if window != replay:
        diff = sorted(k for k in set(window) | set(replay) if window.get(k) != replay.get(k))
        fail("the replay's state differs at tick %s in %s" % (window.get("frame"), diff))
    print("record_window: %d ticks, %d recorded moves, the replay's state is identical"
          % (window["frame"], len(moves)))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    squadrun, res = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            fail("xvfb-run is not installed")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 800x1100x24", sys.executable, os.path.abspath(__file__),
               squadrun, res]
        sys.exit(subprocess.run(cmd).returncode)
    work = tempfile.mkdtemp(prefix="squadrun-record-")
    try:
        inner(squadrun, res, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
