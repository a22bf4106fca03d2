#!/usr/bin/env python3
"""The desktop window under Xvfb, with no window manager and with openbox: windows of several shapes
show the whole canvas with black bands and take a click on PLAY where it is shown; the first window fits
a 1366x768 screen with its frame; F11 covers the screen and comes back to the same window; a window that
loses the focus freezes the battle and resumes when it gets it back.

usage: desktop_window.py SQUADRUN RES_DIR [SHOTS_DIR] [--only shapes|first|focus]
SHOTS_DIR (optional) keeps the screenshots as PNG files to look at.
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smoke_window import read_xwd  # noqa: E402

PROGRAM = ""
RES = ""
SHOTS = ""
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard><keybind key="W-Up"><action name="Maximize"/></keybind></keyboard>
</openbox_config>
"""


def write_png(path, width, height, rgb):
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def canvas(w, h, built=None):
    """The canvas in a w x h frame, as the game lays it: (x, y, cw, ch, scale, visible height). `built` is
    the visible height the shown screen was laid out for, when that was another frame's."""
    cw, ch = w, h
    if w > h * 2 / 3:
        cw = max(1, math.floor(h * 2 / 3 + 1e-6))
    elif w < h * 9 / 21:
        ch = max(1, round(w * 21 / 9))
    vis = math.ceil(ch / (cw / 640) - 1e-4)
    if built and built != vis:
        vis = built
        cw, ch = w, round(w * built / 640)
        if ch > h:
            cw, ch = round(h * 640 / built), h
    x, y = (w - cw) // 2, (h - ch) // 2
    return x, y, cw, ch, cw / 640, vis


def wait_for(what, check, timeout=20.0):
    """Polls `check` until it gives a true value, which it returns; fails naming `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def read_dump(path):
    """A state dump, or None while it is missing or half written."""
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


# Every game writes its state here every LIVE_EVERY ticks, for a minute of play: the tests wait on it
# rather than sleeping for what they expect.
LIVE_EVERY = 10
LIVE_TICKS = 2400


class Display:
    """An Xvfb server of one size, with or without openbox."""

    def __init__(self, size, wm, work):
        self.procs = []
        # The server picks a free display itself and says which, so tests side by side never collide.
        rfd, wfd = os.pipe()
        self.procs.append(subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % size,
                                            "-nolisten", "tcp"], pass_fds=(wfd,),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(wfd)
        with os.fdopen(rfd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        deadline = time.monotonic() + 10
        while subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.1)
        if wm:
            rc = os.path.join(work, "rc.xml")
            with open(rc, "w") as f:
                f.write(OPENBOX_RC)
            self.procs.append(subprocess.Popen(["openbox", "--config-file", rc], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(1.0)

    def x(self, *cmd):
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True, timeout=30).stdout

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()


class Game:
    def __init__(self, display, work, name, device=None, script=None):
        self.display = display
        self.dump = os.path.join(work, name + "-state.json")
        self.save = os.path.join(work, name + "-save")
        self.live = os.path.join(work, name + "-live.json")
        cmd = [PROGRAM, "--renderer", "software", "--mute", "--res", RES, "--save-dir", self.save,
               "--dump-state", self.dump]
        if device:
            cmd += ["--device", "%dx%d" % device]
        lines = (script or []) + ["%d dump-state %s" % (t, self.live) for t in range(LIVE_EVERY, LIVE_TICKS, LIVE_EVERY)]
        lines.sort(key=lambda line: int(line.split()[0]))  # stable: a tick's own lines keep their order
        path = os.path.join(work, name + "-script.txt")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd += ["--input", path]
        self.log = open(os.path.join(work, name + ".log"), "w+")
        self.proc = subprocess.Popen(cmd, env=display.env, stdout=subprocess.DEVNULL, stderr=self.log)
        ids = display.x("timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Squad Run$").split()
        if not ids:
            raise AssertionError("no window titled 'Squad Run' appeared")
        self.window = ids[0]
        # The window has drawn a few frames once the game has run some ticks, and has reached its place
        # once that stays put for a few polls (the window system may move it just after it shows).
        self.wait_for_screen(None)
        places = []

        def placed():
            places.append(self.geometry())
            return len(places) >= 4 and len(set(places[-4:])) == 1
        wait_for("the window to stay in one place", placed)

    def wait_for_screen(self, screen):
        """Waits until the live dump shows `screen` (any, for None), as ticks go by."""
        def shown():
            state = read_dump(self.live)
            return state is not None and (screen is None or state.get("screen") == screen)
        wait_for("the game to show %s" % (screen or "a screen"), shown)

    def geometry(self):
        info = self.display.x("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_extents(self):
        """Left, right, top, bottom of the window manager's frame (zeros without one)."""
        out = self.display.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS")
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def capture(self):
        dump = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.display.env, capture_output=True,
                              check=True).stdout
        return read_xwd(dump)

    def settle(self):
        last = None
        for _ in range(40):
            shot = self.capture()
            if shot == last:
                return shot
            last = shot
            time.sleep(0.4)
        return last

    def click(self, x, y):
        self.display.x("xdotool", "mousemove", "--window", self.window, str(int(x)), str(int(y)))
        time.sleep(0.1)
        self.display.x("xdotool", "click", "1")

    def key(self, name):
        self.display.x("xdotool", "mousemove", "--window", self.window, "5", "5")
        self.display.x("xdotool", "windowfocus", self.window)
        time.sleep(0.2)
        self.display.x("xdotool", "key", name)

    def stop(self):
        self.proc.terminate()  # SDL turns it into a quit; the program writes its state dump
        self.proc.wait(timeout=20)
        self.log.seek(0)
        err = self.log.read()
        self.log.close()
        if self.proc.returncode != 0:
            raise AssertionError("the program exited %d: %s" % (self.proc.returncode, err))
        with open(self.dump) as f:
            return json.load(f)


def pixel(shot, x, y):
    w, _, rgb = shot
    o = (y * w + x) * 3
    return rgb[o:o + 3]


class DesktopWindow(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="squadrun-desktop-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def keep(self, name, shot):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            write_png(os.path.join(SHOTS, name + ".png"), *shot)

    def check_canvas(self, shot, label, built=None):
        """Checks the canvas is whole with black bands around it; returns where PLAY is shown."""
        w, h, _ = shot
        x, y, cw, ch, scale, vis = canvas(w, h, built)
        self.keep(label, shot)
        black = b"\0\0\0"
        inside = [(x + 2, y + ch // 2), (x + cw - 3, y + ch // 2), (x + cw // 2, y + 2), (x + cw // 2, y + ch - 3)]
        for px, py in inside:
            self.assertNotEqual(pixel(shot, px, py), black, "%s: the canvas at (%d, %d)" % (label, px, py))
        bands = []
        if x > 0:
            bands += [(x // 2, h // 2), (x + cw + (w - x - cw) // 2, h // 2)]
        if y > 0:
            bands += [(w // 2, y // 2), (w // 2, y + ch + (h - y - ch) // 2)]
        for px, py in bands:
            self.assertEqual(pixel(shot, px, py), black, "%s: the band at (%d, %d)" % (label, px, py))
        # PLAY stands at design (320, 0.8 of the visible height).
        return x + 320 * scale, y + ch - 0.8 * vis * scale

    def check_canvas_and_play(self, game, shot, label, built=None):
        game.click(*self.check_canvas(shot, label, built))
        game.wait_for_screen("BattleScene")
        state = game.stop()
        self.assertEqual(state["screen"], "BattleScene", label)

    def test_window_shapes_show_the_whole_canvas_and_take_play(self):
        for wm in (False, True):
            display = Display((1600, 1400), wm, self.work)
            try:
                for size in ((1280, 720), (720, 1280), (600, 1300), (200, 300)):
                    label = "%s-%dx%d" % ("openbox" if wm else "bare", size[0], size[1])
                    with self.subTest(label):
                        game = Game(display, self.work, label, device=size)
                        shot = game.settle()
                        self.assertEqual(shot[:2], size, label)
                        self.check_canvas_and_play(game, shot, label)
                if wm:
                    game = Game(display, self.work, "maximised", device=(640, 960))
                    game.key("super+Up")
                    shot = game.settle()
                    self.assertGreater(shot[0], 1500)
                    # The menu was laid out for the 640 x 960 window it opened in.
                    self.check_canvas_and_play(game, shot, "openbox-maximised", built=960)
            finally:
                display.close()

    def test_the_first_window_fits_a_laptop_screen_and_f11_comes_back_to_it(self):
        for wm in (False, True):
            label = "openbox" if wm else "bare"
            display = Display((1366, 768), wm, self.work)
            try:
                game = Game(display, self.work, "first-" + label)
                # The window shows the game's icon.
                icon = display.x("xprop", "-id", game.window, "-notype", "_NET_WM_ICON")
                self.assertIn("Icon (64 x 64)", icon, icon[:80])
                x, y, w, h = game.geometry()
                left, right, top, bottom = game.frame_extents()
                if wm:
                    self.assertGreater(top, 0, "openbox frames the window")
                self.assertGreaterEqual(x - left, 0, label)
                self.assertGreaterEqual(y - top, 0, label)
                self.assertLessEqual(x + w + right, 1366, label)
                self.assertLessEqual(y + h + bottom, 768, label)
                self.assertGreaterEqual(h + top + bottom, 760, "%s: as tall as fits" % label)
                self.assertAlmostEqual(w / h, 2 / 3, delta=0.01)
                game.key("F11")
                wait_for("fullscreen", lambda: game.geometry() == (0, 0, 1366, 768))
                shot = game.settle()
                self.assertEqual(shot[:2], (1366, 768))
                # The menu was laid out for the 2:3 window (visible height 960); PLAY starts the battle.
                game.click(*self.check_canvas(shot, "fullscreen-" + label, built=960))
                game.wait_for_screen("BattleScene")
                game.key("F11")
                wait_for("the window back from fullscreen", lambda: game.geometry() == (x, y, w, h))
                self.assertEqual(game.stop()["screen"], "BattleScene", label)
                # The place is remembered beside the save, and a second start comes back to it.
                with open(os.path.join(game.save, "window.ini")) as f:
                    text = f.read()
                self.assertIn("width=%d" % w, text)
                again = Game(display, self.work, "first-" + label)
                self.assertEqual(again.geometry(), (x, y, w, h), label)
                again.stop()
            finally:
                display.close()

    def test_losing_the_focus_freezes_the_battle_and_getting_it_back_resumes(self):
        for wm in (False, True):
            label = "openbox" if wm else "bare"
            display = Display((1366, 1100), wm, self.work)
            try:
                # A state dump every 10 ticks; when each was written tells which side of a focus change it is.
                dumps = {t: os.path.join(self.work, "%s-%d.json" % (label, t)) for t in range(40, 1200, 10)}
                script = ["20 tap 320 768"] + ["%d dump-state %s" % (t, p) for t, p in sorted(dumps.items())]
                game = Game(display, self.work, "focus-" + label, device=(640, 960), script=script)
                display.x("xdotool", "windowfocus", game.window)
                # Another program's window that takes the keyboard focus.
                other = subprocess.Popen(["xmessage", "-geometry", "+1100+50", "another window"], env=display.env)
                try:
                    ids = display.x("timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--class",
                                    "Xmessage").split()
                    self.assertTrue(ids)
                    def seen():  # (written at, frame counter) of each whole dump so far
                        found = []
                        for t, p in sorted(dumps.items()):
                            state = read_dump(p)
                            if state is not None and "battle" in state:
                                found.append((os.path.getmtime(p), state["battle"]["frameCounter"]))
                        return found

                    # A window manager hands the focus to a new window: give it back first.
                    display.x("xdotool", "windowactivate" if wm else "windowfocus", game.window)
                    # Each side of a focus change lasts until it holds the dumps the checks below need.
                    wait_for("the battle running", lambda: (lambda b: len(b) > 2 and b[-2] < b[-1])(
                        [f for at, f in seen() if at < time.time() - 0.5]))
                    away = time.time()
                    display.x("xdotool", "windowactivate" if wm else "windowfocus", ids[0])
                    wait_for("dumps while away", lambda: len(
                        [f for at, f in seen() if away + 1.0 < at < time.time() - 0.2]) >= 2)
                    back = time.time()
                    display.x("xdotool", "windowactivate" if wm else "windowfocus", game.window)
                    wait_for("dumps after coming back", lambda: (lambda a: len(a) >= 2 and a[0] < a[-1])(
                        [f for at, f in seen() if at > back + 1.0]))
                finally:
                    other.terminate()
                game.stop()
                seen = seen()
                before = [f for at, f in seen if at < away - 0.5]
                frozen = [f for at, f in seen if away + 1.0 < at < back - 0.2]
                after = [f for at, f in seen if at > back + 1.0]
                self.assertGreater(len(before), 2, label)
                self.assertLess(before[-2], before[-1], "%s: running before: %s" % (label, before))
                self.assertGreaterEqual(len(frozen), 2, "%s: dumps while away: %s" % (label, seen))
                self.assertEqual(len(set(frozen)), 1, "%s: frozen while another window has the focus: %s"
                                 % (label, frozen))
                self.assertGreaterEqual(len(after), 2, label)
                self.assertLess(after[0], after[-1], "%s: running again: %s" % (label, after))
                self.assertGreater(after[0], frozen[-1], label)
            finally:
                display.close()


if __name__ == "__main__":
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = args[i + 1]
        del args[i:i + 2]
    if len(args) not in (2, 3):
        print(__doc__)
        sys.exit(2)
    PROGRAM, RES = os.path.abspath(args[0]), os.path.abspath(args[1])
    SHOTS = os.path.abspath(args[2]) if len(args) == 3 else ""
    names = {"shapes": "test_window_shapes_show_the_whole_canvas_and_take_play",
             "first": "test_the_first_window_fits_a_laptop_screen_and_f11_comes_back_to_it",
             "focus": "test_losing_the_focus_freezes_the_battle_and_getting_it_back_resumes"}
    unittest.main(argv=sys.argv[:1] + (["DesktopWindow." + names[only]] if only else []))
