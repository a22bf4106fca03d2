#!/usr/bin/env python3
"""A window run recorded with --record replays headless to the identical state dump.

The real window runs under Xvfb with the mouse driven by xdotool: PLAY, then a few drags that steer the
captain; the run is ended by a quit request. Its final state dump (written after its last tick) must
equal the dump of `--headless --replay` of the recording, which runs to the recording's last tick.

usage: record_window.py SQUADRUN RES_DIR
Without a display it runs itself again on an Xvfb display of its own.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_window  # noqa: E402

DEVICE = (640, 960)


def fail(message):
    xvfb_window.fail("record_window", message)


def inner(squadrun, res, work):
    rec = os.path.join(work, "rec.txt")
    window_state = os.path.join(work, "window.json")
    game = subprocess.Popen([squadrun, "--renderer", "software", "--mute", "--device", "%dx%d" % DEVICE,
                             "--res", res, "--save-dir", os.path.join(work, "save"), "--record", rec,
                             "--dump-state", window_state])
    try:
        window = xvfb_window.find_window("record_window")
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
        code = xvfb_window.stop(game, "record_window", timeout=20)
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


if __name__ == "__main__":
    xvfb_window.main(__file__, __doc__, inner, "record_window")
