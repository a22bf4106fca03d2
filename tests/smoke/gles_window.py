#!/usr/bin/env python3
"""Our OpenGL ES 3 renderer in the real window under Xvfb against SDL's OpenGL renderer: the same input
script (the menu, the screen wipe into the shop, the shop, a battle) screenshotted through both must give
the same pictures, and the frame logs the same draw-call and quad counts; so must a window resized to a
landscape shape (letterbox bands, the canvas clipped). A context that cannot be made (an OpenGL ES 2 only
driver) falls back to SDL's renderers with one log line and still draws the game.

usage: gles_window.py SQUADRUN SHOTDIFF RES_DIR
Without a display it runs itself again on an Xvfb display of its own.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_window  # noqa: E402

DEVICE = "640x960"
CLOCK = "1700000000"
# Design units, y up: UPGRADE opens the shop, the back key returns, PLAY starts a battle.
SCRIPT = """\
30 screenshot menu.png
40 tap 320 673
60 screenshot wipe.png
120 screenshot shop.png
130 key back
200 tap 320 768
420 screenshot battle.png
"""
SHOTS = ["menu.png", "wipe.png", "shop.png", "battle.png"]
FRAMES = 430
# Both renderers rasterise on the same GPU (or CPU) with the same blending and sampling; a channel may
# still round one step apart where the two pipelines compute a texel coordinate differently.
TOLERANCE = "2"
FALLBACK_LINE = "our OpenGL ES 3 renderer cannot start"


def fail(message):
    print("gles_window: FAIL: " + message)
    sys.exit(1)


def run(squadrun, res, work, name, renderer, env=None):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    script = os.path.join(folder, "input.txt")
    with open(script, "w") as f:
        f.write(SCRIPT)
    log = os.path.join(folder, "frames.csv")
    cmd = [squadrun, "--renderer", renderer, "--mute", "--device", DEVICE, "--clock", CLOCK, "--frames",
           str(FRAMES), "--preload", "launch", "--res", res, "--save-dir", os.path.join(folder, "save"),
           "--input", script, "--frame-log", log]
    # Unpaced: the window steps its ticks as fast as it draws them; the script's ticks are the same.
    done = subprocess.run(cmd, cwd=folder, capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, SQUADRUN_UNPACED="1", **(env or {})))
    if done.returncode != 0:
        fail("%s exited with %d: %s" % (name, done.returncode, done.stderr.strip()))
    for shot in SHOTS:
        if not os.path.exists(os.path.join(folder, shot)):
            fail("%s wrote no %s" % (name, shot))
    with open(log) as f:
        rows = list(csv.DictReader(f))
    return folder, done.stderr, rows


# The menu in a window resized from portrait to landscape: screenshotted well after the resize (sent as
# soon as the window shows). Paced, so that the resize lands long before the screenshot's tick.
RESIZED = (1000, 700)
RESIZED_SCRIPT = "120 screenshot resized.png\n"
RESIZED_FRAMES = 125


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def run_resized(squadrun, res, work, name, renderer):
    folder = os.path.join(work, name + "-resized")
    os.makedirs(folder)
    script = os.path.join(folder, "input.txt")
    with open(script, "w") as f:
        f.write(RESIZED_SCRIPT)
    game = subprocess.Popen([squadrun, "--renderer", renderer, "--mute", "--device", DEVICE, "--clock", CLOCK,
                             "--frames", str(RESIZED_FRAMES), "--preload", "launch", "--res", res,
                             "--save-dir", os.path.join(folder, "save"), "--input", script], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = xvfb_window.find_window("gles_window")
        subprocess.run(["xdotool", "windowsize", window, str(RESIZED[0]), str(RESIZED[1])], check=True)
        code = game.wait(timeout=120)
    except BaseException:
        xvfb_window.stop(game, "gles_window", timeout=10)
        raise
    if code != 0:
        fail("%s (resized) exited with %d" % (name, code))
    shot = os.path.join(folder, "resized.png")
    if png_size(shot) != RESIZED:
        fail("%s (resized): the screenshot is %dx%d, not the resized window" % ((name,) + png_size(shot)))
    return folder


def same_pictures(shotdiff, a, b, tolerance, shots=SHOTS):
    for shot in shots:
        cmp = subprocess.run([shotdiff, os.path.join(a, shot), os.path.join(b, shot), tolerance],
                             capture_output=True, text=True)
        if cmp.returncode != 0:
            fail("%s differs between %s and %s: %s" % (shot, a, b, (cmp.stdout + cmp.stderr).strip()))
        print("gles_window: %s: %s" % (shot, cmp.stdout.strip()))


def inner(squadrun, shotdiff, res, work):
    gles, gles_log, gles_rows = run(squadrun, res, work, "gles", "gles")
    if FALLBACK_LINE in gles_log:
        fail("the renderer did not start on this display: " + gles_log.strip())
    sdl, _, sdl_rows = run(squadrun, res, work, "accelerated", "accelerated")
    same_pictures(shotdiff, gles, sdl, TOLERANCE)

    # The counts come from the same draw lists: every tick draws as many commands and quads, and a
    # battle draws something.
    counts = lambda rows: [(r["tick"], r["screen"], r["draw_calls"], r["quads"]) for r in rows]
    if len(gles_rows) != FRAMES or counts(gles_rows) != counts(sdl_rows):
        fail("the frame logs' counts differ between the renderers")
    if not all(int(r["draw_calls"]) > 0 and int(r["quads"]) > 0 for r in gles_rows):
        fail("a tick drew nothing through the renderer")

    gles_resized = run_resized(squadrun, res, work, "gles", "gles")
    sdl_resized = run_resized(squadrun, res, work, "accelerated", "accelerated")
    same_pictures(shotdiff, gles_resized, sdl_resized, TOLERANCE, ["resized.png"])

    # Mesa told to offer OpenGL ES 2 at most: no ES 3 context, so SDL's renderers draw (here: the software
    # one, OpenGL being a CPU rasteriser under Xvfb), and say so once.
    fallback, fallback_log, _ = run(squadrun, res, work, "fallback", "gles",
                                    {"MESA_GLES_VERSION_OVERRIDE": "2.0"})
    if fallback_log.count(FALLBACK_LINE) != 1:
        fail("the fallback should log one line, got: " + fallback_log.strip())
    software, _, _ = run(squadrun, res, work, "software", "software")
    same_pictures(shotdiff, fallback, software, "0")
    print("gles_window: ok")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    squadrun, shotdiff, res = (os.path.abspath(a) for a in sys.argv[1:])
    if not os.environ.get("DISPLAY"):
        sys.exit(xvfb_window.rerun_on_own_display("gles_window", "1280x1024x24",
                                                  [os.path.abspath(__file__)] + sys.argv[1:]))
    work = tempfile.mkdtemp(prefix="gles_window_")
    try:
        inner(squadrun, shotdiff, res, work)
    finally:
        if not os.environ.get("GLES_WINDOW_KEEP"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
