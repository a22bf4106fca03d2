#!/usr/bin/env python3
"""Starts the real window under Xvfb, clicks it with real X events, waits until the picture settles, and
compares the window's pixels with the headless screenshot of the same screen after the same presses.

usage: smoke_window.py SQUADRUN RES_DIR
Without a display it runs itself again on an Xvfb display of its own.
"""
import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_window  # noqa: E402

DEVICE = (640, 960)
# Taps in design units (origin bottom left, y up) and the headless tick each lands on. On a 640-wide
# device a design unit is one pixel. The main menu's "UPGRADE" button opens the shop.
PRESSES = [(320.0, 673.0)]
PRESS_TICKS = [40]
HEADLESS_FRAMES = 400  # long enough for any screen change started by a press to finish
TOLERANCE = 24  # per channel
ALLOWED_OFF = 0.002  # share of pixels that may differ by more than TOLERANCE
SETTLE_TIMEOUT = 20.0


def fail(message):
    xvfb_window.fail("smoke", message)


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG into (width, height, rgb bytes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                fail(path + ": unexpected PNG layout")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if bpp == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = out[0::4], out[1::4], out[2::4]
        out = rgb
    return width, height, bytes(out)


def read_xwd(data):
    """Decodes a TrueColor ZPixmap window dump from xwd into (width, height, rgb bytes)."""
    fields = struct.unpack(">25I", data[:100])
    endian = ">"
    if fields[1] != 7:
        fields, endian = struct.unpack("<25I", data[:100]), "<"
    header_size, _, fmt, _, width, height = fields[:6]
    byte_order, bpp, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if fmt != 2 or bpp not in (24, 32):
        fail("unexpected window dump layout (format %d, %d bits)" % (fmt, bpp))
    pixels = data[header_size + ncolors * 12:]
    step = bpp // 8
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rgb = bytearray(width * height * 3)
    if step == 4 and all(m >> s == 0xFF for m, s in zip(masks, shifts)):
        # Each channel a whole byte of the pixel (Xvfb's depth 24 is): sliced out, not decoded pixel by pixel.
        at = [s // 8 if order == "<" else 3 - s // 8 for s in shifts]
        rows = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * 4] for y in range(height))
        rgb[0::3], rgb[1::3], rgb[2::3] = rows[at[0]::4], rows[at[1]::4], rows[at[2]::4]
        return width, height, bytes(rgb)
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        for x in range(width):
            chunk = row[x * step:(x + 1) * step]
            v = int.from_bytes(chunk, "little" if order == "<" else "big")
            o = (y * width + x) * 3
            rgb[o] = (v & masks[0]) >> shifts[0]
            rgb[o + 1] = (v & masks[1]) >> shifts[1]
            rgb[o + 2] = (v & masks[2]) >> shifts[2]
    return width, height, bytes(rgb)


def capture(window):
    dump = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True).stdout
    return read_xwd(dump)


def settle(window):
    """Captures the window until two captures 0.5 s apart agree."""
    deadline = time.monotonic() + SETTLE_TIMEOUT
    last = None
    while time.monotonic() < deadline:
        shot = capture(window)
        if last is not None and shot == last:
            return shot
        last = shot
        time.sleep(0.5)
    return last


def compare(got, want):
    if got[:2] != want[:2]:
        fail("window is %dx%d, headless screenshot %dx%d" % (got[0], got[1], want[0], want[1]))
    a, b = got[2], want[2]
    worst, off = 0, 0
    for i in range(0, len(a), 3):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
        worst = max(worst, d)
        if d > TOLERANCE:
            off += 1
    share = off / (len(a) // 3)
    print("smoke: %d pixels (%.3f%%) differ by more than %d; largest difference %d"
          % (off, share * 100, TOLERANCE, worst))
    if share > ALLOWED_OFF:
        fail("the window does not match the headless screenshot")


def inner(squadrun, res, work):
    # The headless reference: the same presses by script, then a screenshot.
    script = os.path.join(work, "presses.txt")
    with open(script, "w") as f:
        for (x, y), tick in zip(PRESSES, PRESS_TICKS):
            f.write("%d tap %g %g\n" % (tick, x, y))
    reference = os.path.join(work, "headless.png")
    subprocess.run([squadrun, "--headless", "--frames", str(HEADLESS_FRAMES), "--device", "%dx%d" % DEVICE,
                    "--res", res, "--save-dir", os.path.join(work, "save-headless"), "--input", script,
                    "--screenshot", reference], check=True, timeout=120)
    want = read_png(reference)

    # Xvfb has no GPU: Mesa's OpenGL there rasterises on the CPU, so without --renderer the window takes
    # the software renderer and says so once (with --verbose: it is no problem); --renderer accelerated or
    # gles keeps OpenGL and says nothing of it.
    # Each run presses PLAY and lives through the wipe into the battle, which draws through a render target.
    play = os.path.join(work, "play.txt")
    with open(play, "w") as f:
        f.write("5 tap 320 768\n")
    # The player's controls file is read as the window opens: a bad line is named and the game starts.
    os.makedirs(os.path.join(work, "save-probe"), exist_ok=True)
    controls = os.path.join(work, "save-probe", "controls.txt")
    with open(controls, "w") as f:
        f.write("key j = left\nkey j left\n")
    for flags, told in (([], True), (["--renderer", "accelerated"], False), (["--renderer", "gles"], False)):
        run = subprocess.run([squadrun, "--verbose", "--mute", "--frames", "90", "--device", "%dx%d" % DEVICE, "--res", res,
                              "--save-dir", os.path.join(work, "save-probe"), "--input", play] + flags,
                             capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, SQUADRUN_UNPACED="1"))
        if run.returncode != 0:
            fail("the window run %s exited %d: %s" % (flags, run.returncode, run.stderr))
        if "%s:2: expected CONTROL = ACTION" % controls not in run.stderr:
            fail("the bad line of the controls file was not named: %s" % run.stderr)
        lines = [l for l in run.stderr.splitlines() if "draws on the CPU" in l]
        no_gl = "no accelerated renderer" in run.stderr
        if not no_gl and len(lines) != (1 if told else 0):
            fail("renderer choice %s: expected %d line(s) about the CPU rasteriser, got %r"
                 % (flags, 1 if told else 0, lines))

    game = subprocess.Popen([squadrun, "--renderer", "software", "--mute", "--device", "%dx%d" % DEVICE,
                             "--res", res, "--save-dir", os.path.join(work, "save-window")])
    try:
        window = xvfb_window.find_window("smoke")
        before = settle(window)
        for x, y in PRESSES:
            px, py = int(x), int(DEVICE[1] - y)
            subprocess.run(["xdotool", "mousemove", "--window", window, str(px), str(py)], check=True)
            time.sleep(0.1)
            subprocess.run(["xdotool", "click", "1"], check=True)
            time.sleep(0.2)
        got = settle(window)
        if before is None or got is None:
            fail("could not capture the window")
        if got == before:
            fail("the presses did not change the window")
        compare(got, want)
    finally:
        code = xvfb_window.stop(game, "smoke", timeout=10)
    if code != 0:
        fail("the program exited %d after the quit request" % code)
    print("smoke: window matches the headless screenshot")


if __name__ == "__main__":
    xvfb_window.main(__file__, __doc__, inner, "smoke")
