#!/usr/bin/env python3
"""The page in a phone-sized headless Chromium, driven through the DevTools protocol.

usage: browser_test.py SITE_DIR OUT_DIR

Serves SITE_DIR with scripts/serve-web.sh on 127.0.0.1, opens it in a 360x640 touch viewport at
device pixel ratio 2 and plays as a phone user would: taps the cover, taps PLAY, drags the captain,
reads window.squadrun.state(); then from a rich save buys an upgrade, reloads and finds it kept; the
browser's back button leaves the shop; a hidden page stops the battle; with the network gone the
page still loads; phones of other densities and a landscape window fetch only the art set their
canvas uses. A screenshot of each screen goes to OUT_DIR, with timings in OUT_DIR/figures.json.

The protocol runs over --remote-debugging-pipe (no port, no extra Python package).
"""

import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "site")
OUT = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(ROOT, "build-web", "browser-test")
RICH_SAVE = os.path.join(ROOT, "tests", "fixtures", "saves", "rich.xml")
WIDTH, HEIGHT, RATIO = 360, 640, 2
CLOCK = 1700000000


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def read_png(path):
    """A PNG of 8-bit RGB or RGBA, not interlaced (what Chromium's screenshots are): width, height and its
    rows of RGB triples."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, colour = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big"), body[9]
        elif kind == b"IDAT":
            idat += body
    bpp = {2: 3, 6: 4}[colour]
    raw, stride, rows, prev, at = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a, b, c = line[x - bpp] if x >= bpp else 0, prev[x], prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Browser:
    """Chromium with the DevTools protocol on file descriptors 3 (commands) and 4 (replies, events)."""

    def __init__(self, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        args = [chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=%d,%d" % (WIDTH, HEIGHT),
                # Sound starts on the first touch as on a phone; here nothing may play it.
                "--mute-audio", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start its sandbox as root

        def wire():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=wire, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_chrome)
        os.close(self.from_chrome)

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def open_page(self):
        target = self.call("Target.createTarget", session=False, url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", session=False, targetId=target, flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Network.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=RATIO,
                  mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return target

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, what=None):
        end = time.time() + timeout
        while time.time() < end:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + (what or expression))

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])

    def tap(self, x, y):
        self.touch("touchStart", [(x, y)])
        time.sleep(0.08)  # a few ticks apart, as a finger is
        self.touch("touchEnd", [])

    def drag(self, start, end, steps=12):
        self.touch("touchStart", [start])
        for i in range(1, steps + 1):
            t = i / steps
            self.touch("touchMove", [(start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t)])
            time.sleep(0.03)
        self.touch("touchEnd", [])

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def navigate(self, url):
        self.call("Page.navigate", url=url)


def serve(site):
    """scripts/serve-web.sh on a free port, once it answers: (process, port)."""
    port = free_port()
    env = dict(os.environ, SQUADRUN_SITE=site)
    server = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "serve-web.sh"), str(port)], env=env,
                              stdout=subprocess.DEVNULL)
    end = time.time() + 20
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, port
        except OSError:
            if time.time() > end or server.poll() is not None:
                server.kill()
                raise
            time.sleep(0.1)


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not chromium():
            raise unittest.SkipTest("no chromium (bash scripts/install-web-deps.sh installs it)")
        os.makedirs(OUT, exist_ok=True)
        cls.server, cls.port = serve(SITE)
        cls.url = "http://127.0.0.1:%d/?clock=%d" % (cls.port, CLOCK)
        cls.profile = tempfile.mkdtemp(prefix="squadrun-chromium-")
        cls.browser = Browser(cls.profile)
        cls.browser.open_page()
        cls.figures = {}

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.profile, ignore_errors=True)
        with open(os.path.join(OUT, "figures.json"), "w") as f:
            json.dump(cls.figures, f, indent=2)

    # Helpers over window.squadrun.

    def state(self):
        return json.loads(self.browser.evaluate("window.squadrun.state()"))

    def scene(self):
        return json.loads(self.browser.evaluate("window.squadrun.scene()"))

    def wait_screen(self, screen, timeout=30):
        self.browser.wait_for("JSON.parse(window.squadrun.state()).screen === %s" % json.dumps(screen), timeout,
                              "the " + screen)
        # The wipe lasts 40 ticks, and touches and keys wait for its end; a slow machine runs fewer
        # ticks a second, so ticks are counted rather than seconds.
        begun = self.state()["frame"]
        self.browser.wait_for("JSON.parse(window.squadrun.state()).frame > %d" % (begun + 45), timeout,
                              "the end of the wipe")

    def to_css(self, design):
        """A design point (640 wide, y up) in the page's CSS pixels: the canvas is the viewport within
        the portrait limits (2:3 at the widest, 9:21 at the narrowest), centred."""
        width, height = self.browser.evaluate("[innerWidth, innerHeight]")
        canvas_w, canvas_h = min(width, height * 2 / 3), min(height, width * 21 / 9)
        left, top = (width - canvas_w) / 2, (height - canvas_h) / 2
        scale = canvas_w / 640
        return left + design[0] * scale, top + canvas_h - design[1] * scale

    def node(self, match, what):
        def walk(node):
            if node.get("visible", True) and match(node):
                return node
            for child in node.get("children", []):
                found = walk(child)
                if found:
                    return found
            return None

        node = walk(self.scene()["root"])
        self.assertIsNotNone(node, "no %s on the screen" % what)
        return self.to_css(node["screen"])

    def button(self, title):
        return self.node(lambda n: n.get("type") == "Button" and n.get("text") == title, title + " button")

    def named(self, name):
        return self.node(lambda n: n.get("name") == name, name)

    def load(self, name, viewport=(WIDTH, HEIGHT)):
        """Opens the page and taps the cover once the files are in (in the middle of `viewport`)."""
        b = self.browser
        t0 = time.time()
        b.navigate(self.url)
        b.wait_for("document.readyState === 'complete' && window.squadrun !== undefined && "
                   "document.getElementById('cover').classList.contains('ready')", 90, "TAP TO PLAY")
        ready = b.evaluate("performance.now()")
        b.screenshot(os.path.join(OUT, name + "-cover.png"))
        b.tap(viewport[0] / 2, viewport[1] / 2)
        b.wait_for("window.squadrunFirstFrameMs !== undefined", 30, "the first frame")
        tapped_to_frame = b.evaluate("window.squadrunFirstFrameMs") - ready
        self.wait_screen("FirstPage")
        return {"loadToTapToPlayMs": round(ready), "tapToFirstFrameMs": round(tapped_to_frame),
                "wallSeconds": round(time.time() - t0, 2)}

    def assertArtSet(self, scale):
        """The page fetched the art set the game chose, and no other."""
        b = self.browser
        self.assertEqual(b.evaluate("Module.artScale"), scale, "the page's choice")
        self.assertEqual(b.evaluate("window.squadrun.artScale()"), scale, "the game's choice")
        fetched = b.evaluate("performance.getEntriesByType('resource').map(e => e.name.split('/').pop())")
        for other in (1, 2, 3):
            url = b.evaluate("window.squadrunFiles['squadrun-%dx.data'].url" % other)
            self.assertEqual(url in fetched, other == scale, "squadrun-%dx.data" % other)
        folder = "/res/%dx/" % scale if scale > 1 else "/res/"
        for other in ("/res/", "/res/2x/", "/res/3x/"):
            self.assertEqual(b.evaluate("Module.FS.analyzePath('%sbox_1.png').exists" % other), other == folder,
                             "the set's pictures are in the program's files, and no other set's")

    # The tests run in order: each starts from the page the one before left.

    def test_1_menu_battle_and_drag(self):
        b = self.browser
        self.figures["firstLoad"] = self.load("1")
        canvas = b.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        self.assertEqual(canvas, [WIDTH * RATIO, HEIGHT * RATIO], "the backing store is in device pixels")
        context = b.evaluate("(() => { const c = document.getElementById('canvas');"
                             " return c.getContext('webgl2') ? 'webgl2' : 'other'; })()")
        self.assertEqual(context, "webgl2", "the game's own renderer draws on WebGL 2")
        state = self.state()
        self.assertEqual(state["visibleSize"], [640, 1138])  # 720x1280 in device pixels
        self.assertArtSet(2)
        b.screenshot(os.path.join(OUT, "2-menu.png"))

        b.tap(*self.button("PLAY"))
        self.wait_screen("BattleScene")
        before = self.state()["battle"]["hero"]
        b.screenshot(os.path.join(OUT, "3-battle.png"))
        start = self.to_css((before["x"], before["y"]))
        b.drag(start, (start[0] + 90, start[1] - 60))
        time.sleep(0.3)
        after = self.state()["battle"]["hero"]
        self.assertGreater(after["x"], before["x"] + 40, "the drag moved the captain right")
        self.assertGreater(after["y"], before["y"] + 20, "and up")
        b.screenshot(os.path.join(OUT, "4-battle-dragged.png"))

    def test_2_hidden_page_stops_the_battle(self):
        b = self.browser
        frames = lambda: self.state()["battle"]["frameCounter"]
        hide = ("Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});"
                "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '%s'});"
                "document.dispatchEvent(new Event('visibilitychange'));")
        b.evaluate(hide % ("true", "hidden"))
        time.sleep(0.3)
        hidden_at = frames()
        time.sleep(0.6)
        self.assertEqual(frames(), hidden_at, "no battle frames run while the page is hidden")
        b.evaluate(hide % ("false", "visible"))
        time.sleep(0.6)
        self.assertGreater(frames(), hidden_at, "the battle goes on when the page is shown")

    def test_3_purchase_survives_a_reload(self):
        b = self.browser
        with open(RICH_SAVE) as f:
            rich = f.read()
        # The rich save goes into the page's IndexedDB folder as a player's own save would be.
        b.evaluate("new Promise(done => { Module.FS.writeFile('/save/squadrun.xml', %s); "
                   "Module.FS.syncfs(false, done); })" % json.dumps(rich))
        self.figures["reload"] = self.load("5")
        money = self.state()["save"]["money"]
        self.assertGreaterEqual(money, 500, "the rich save was read back from IndexedDB")
        b.tap(*self.button("UPGRADE"))
        self.wait_screen("UpgradePage")
        b.screenshot(os.path.join(OUT, "6-shop.png"))
        levels = self.state()["save"]
        b.tap(*self.named("rowButtons[0]"))  # the first gun's row
        b.wait_for("JSON.parse(window.squadrun.state()).save.money < %d" % money, 10, "a purchase")
        bought = self.state()["save"]
        raised = [k for k in bought if k != "money" and bought[k] != levels[k]]
        self.assertEqual(raised, ["role1_gunType_1"])
        self.assertEqual(bought["role1_gunType_1"], levels["role1_gunType_1"] + 1)
        b.screenshot(os.path.join(OUT, "7-shop-bought.png"))
        b.wait_for("!window.squadrun.savePending()", 10, "the save to reach IndexedDB")

        self.figures["afterPurchase"] = self.load("8")
        kept = self.state()["save"]
        self.assertEqual(kept["money"], bought["money"])
        for key in raised:
            self.assertEqual(kept[key], bought[key], key)

    def test_4_back_button_is_the_back_key(self):
        b = self.browser
        b.tap(*self.button("UPGRADE"))
        self.wait_screen("UpgradePage")
        url = b.evaluate("location.href")
        b.evaluate("history.back()")
        self.wait_screen("FirstPage")
        self.assertEqual(b.evaluate("location.href"), url, "the page stays")
        b.screenshot(os.path.join(OUT, "9-back-to-menu.png"))

    def test_5_plays_offline(self):
        b = self.browser
        b.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker")
        kept = "caches.match(window.squadrunFiles['squadrun-%dx.data'].url).then(r => !!r)"
        b.wait_for(kept % 2, 60, "the art set in the worker's cache")
        for other in (1, 3):
            self.assertFalse(b.evaluate(kept % other), "only the set in use is kept")
        b.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
               uploadThroughput=-1)
        try:
            self.figures["offline"] = self.load("10-offline")
            self.assertEqual(self.state()["screen"], "FirstPage")
            self.assertArtSet(2)
        finally:
            b.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                   uploadThroughput=-1)

    def test_6_each_shape_fetches_its_art_set(self):
        """Phones of two densities and a landscape desktop window: the set each canvas uses, and the
        menu, the shop and a battle drawn with it (screenshots to look at)."""
        b = self.browser
        cases = [  # CSS width, height, device pixel ratio, a phone, the art set, every screen shot
            (360, 640, 2, True, 2, False),  # the shots of the tests above
            (360, 640, 3, True, 2, True),  # 1080 device pixels: 1.69 per design unit
            (480, 854, 3, True, 3, False),  # 1440: 2.25
            (1280, 720, 1, False, 1, True),  # the canvas is 480 wide within the portrait limits
        ]
        try:
            for width, height, ratio, mobile, scale, screens in cases:
                with self.subTest(width=width, height=height, ratio=ratio):
                    b.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                           deviceScaleFactor=ratio, mobile=mobile)
                    name = "11-%dx%d@%d" % (width, height, ratio)
                    self.load(name)
                    self.assertArtSet(scale)
                    b.screenshot(os.path.join(OUT, name + "-menu.png"))
                    if not screens:
                        continue
                    b.tap(*self.button("UPGRADE"))
                    self.wait_screen("UpgradePage")
                    b.screenshot(os.path.join(OUT, name + "-shop.png"))
                    b.evaluate("history.back()")
                    self.wait_screen("FirstPage")
                    b.tap(*self.button("PLAY"))
                    self.wait_screen("BattleScene")
                    time.sleep(1.5)
                    b.screenshot(os.path.join(OUT, name + "-battle.png"))
        finally:
            b.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=RATIO,
                   mobile=True)

    def test_7_text_is_rasterised_again_when_the_page_shrinks(self):
        """A page shrunk five times on the menu draws its text as sharp as a page opened at the small size:
        the titles and the coin count are rasterised again for the canvas's new scale, not downscaled from
        the old raster (which loses thin strokes)."""
        b = self.browser
        small, large = (120, 213), (600, 1065)

        def shot(name):
            b.screenshot(os.path.join(OUT, name))
            return read_png(os.path.join(OUT, name))

        try:
            b.call("Emulation.setDeviceMetricsOverride", width=small[0], height=small[1], deviceScaleFactor=3,
                   mobile=True)
            self.load("12-small", small)
            time.sleep(0.5)
            opened = shot("12-small-menu.png")
            b.call("Emulation.setDeviceMetricsOverride", width=large[0], height=large[1], deviceScaleFactor=3,
                   mobile=True)
            self.load("12-large", large)
            b.call("Emulation.setDeviceMetricsOverride", width=small[0], height=small[1], deviceScaleFactor=3,
                   mobile=True)
            b.wait_for("document.getElementById('canvas').width === %d" % (small[0] * 3), 10, "the smaller canvas")
            time.sleep(0.5)
            shrunk = shot("12-shrunk-menu.png")
            self.assertEqual(opened[:2], shrunk[:2])
            width, height, _ = opened
            scale = width / 640
            # PLAY's title and the coin count (design units, y up): letters white or gold on the art.
            for what, (x0, y0, x1, y1) in {"PLAY": (250, 740, 390, 796), "coins": (185, 72, 230, 120)}.items():
                cols = range(int(x0 * scale), int(x1 * scale))
                rows = range(int(height - y1 * scale), int(height - y0 * scale))
                diff = sum(abs(opened[2][y][x][k] - shrunk[2][y][x][k]) for y in rows for x in cols for k in range(3))
                mean = diff / (len(rows) * len(cols) * 3)
                self.assertLess(mean, 3, "%s differs from a fresh raster by %.1f a channel" % (what, mean))
        finally:
            b.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=RATIO,
                   mobile=True)

    def buy_gun(self, row):
        """In the shop from the menu, buys the next level of the gun on `row` (0 the first); the save's
        fields after it."""
        b = self.browser
        money = self.state()["save"]["money"]
        b.tap(*self.button("UPGRADE"))
        self.wait_screen("UpgradePage")
        b.tap(*self.named("rowButtons[%d]" % row))
        b.wait_for("JSON.parse(window.squadrun.state()).save.money < %d" % money, 10, "a purchase")
        return self.state()["save"]

    def stored_money(self):
        """The money of the save as IndexedDB holds it (what a reload would read)."""
        text = self.browser.evaluate(
            "new Promise((done, fail) => { const open = indexedDB.open('/save');"
            " open.onerror = fail; open.onsuccess = () => { const db = open.result;"
            " const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/squadrun.xml');"
            " get.onerror = fail; get.onsuccess = () => { db.close();"
            " done(new TextDecoder().decode(get.result.contents)); }; }; })")
        found = re.search(r'<int name="money" value="(-?[0-9]+)"', text)
        return int(found.group(1))

    def test_8_the_page_is_a_phone_app(self):
        """The manifest an installed app needs, sound that starts on the first tap, and the battle
        frozen while the page is hidden (test_2)."""
        b = self.browser
        manifest = json.loads(b.evaluate("fetch('manifest.webmanifest').then(r => r.text())"))
        self.assertTrue(manifest.get("id"), "an id")
        self.assertEqual(manifest.get("display"), "standalone")
        icons = {(i["sizes"], i.get("purpose", "any")) for i in manifest["icons"]}
        for wanted in (("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")):
            self.assertIn(wanted, icons)
        self.assertGreaterEqual(len(manifest.get("screenshots", [])), 1, "screenshots")
        for picture in manifest["icons"] + manifest["screenshots"]:
            size = b.evaluate("fetch(%s).then(r => r.blob()).then(createImageBitmap)"
                              ".then(i => i.width + 'x' + i.height)" % json.dumps(picture["src"]))
            self.assertEqual(size, picture["sizes"], picture["src"])

        running = "!!(Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running')"
        b.navigate(self.url)
        b.wait_for("document.readyState === 'complete' && window.squadrun !== undefined && "
                   "document.getElementById('cover').classList.contains('ready')", 90, "TAP TO PLAY")
        self.assertFalse(b.evaluate(running), "no sound before the first tap")
        b.tap(WIDTH / 2, HEIGHT / 2)
        b.wait_for("window.squadrunFirstFrameMs !== undefined", 30, "the first frame")
        b.wait_for(running, 10, "the sound running after the first tap")
        self.wait_screen("FirstPage")

    def test_9_a_failed_save_is_told_and_the_next_carries_everything(self):
        b = self.browser
        self.load("13")
        self.assertTrue(b.evaluate("window.squadrunPersistAsked === true"), "persistent storage asked for")
        before = self.stored_money()
        b.evaluate("window.realPut = IDBObjectStore.prototype.put; IDBObjectStore.prototype.put = function () {"
                   " throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); }; 1")
        try:
            bought = self.buy_gun(1)
            b.wait_for("window.squadrun.notice() !== ''", 10, "the player told")
            self.assertEqual(b.evaluate("window.squadrun.notice()"),
                             "PROGRESS IS NOT BEING SAVED\nThe browser's storage refused it (QuotaExceededError)")
            b.screenshot(os.path.join(OUT, "13-save-failed.png"))
            b.wait_for("!window.squadrun.savePending()", 10, "the failed copy to end")
            self.assertEqual(self.stored_money(), before, "the old save kept whole")
        finally:
            b.evaluate("IDBObjectStore.prototype.put = window.realPut; 1")
        b.tap(*self.named("rowButtons[2]"))  # another gun: a save that gets there
        b.wait_for("JSON.parse(window.squadrun.state()).save.money < %d" % bought["money"], 10, "a purchase")
        b.wait_for("!window.squadrun.savePending() && window.squadrun.notice() === ''", 10,
                   "the notice gone once a save got there")
        self.assertEqual(self.stored_money(), self.state()["save"]["money"], "the next save carries everything")

    def test_9b_a_lost_gpu_freezes_the_game_and_its_return_starts_it_afresh(self):
        """WEBGL_lose_context takes the context away in a battle: no ticks run while it is gone; when it
        comes back the page starts again with the save as it was, and draws the menu."""
        b = self.browser
        self.load("15")
        money = self.state()["save"]["money"]
        b.tap(*self.button("PLAY"))
        self.wait_screen("BattleScene")
        lose = "document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context')"
        b.evaluate("window.loseContext = %s; window.loseContext.loseContext(); 1" % lose)
        time.sleep(0.3)
        lost_at = self.state()["battle"]["frameCounter"]
        time.sleep(0.6)
        self.assertEqual(self.state()["battle"]["frameCounter"], lost_at, "no battle frames while it is gone")
        b.evaluate("window.loseContext.restoreContext(); 1")
        b.wait_for("document.readyState === 'complete' && window.squadrunFirstFrameMs === undefined && "
                   "document.getElementById('cover').classList.contains('ready')", 60, "the page afresh")
        b.tap(WIDTH / 2, HEIGHT / 2)
        b.wait_for("window.squadrunFirstFrameMs !== undefined", 30, "the first frame")
        self.wait_screen("FirstPage")
        self.assertEqual(self.state()["save"]["money"], money, "the save as it was")
        b.screenshot(os.path.join(OUT, "15-after-the-gpu-came-back.png"))
        width, height, rows = read_png(os.path.join(OUT, "15-after-the-gpu-came-back.png"))
        middle = rows[height // 2][width // 2]
        self.assertNotEqual(tuple(middle[:3]), (0, 0, 0), "the menu is drawn")

    def test_a_two_tabs_one_save(self):
        """A second tab says the game is open in the other one; PLAY HERE there stops the first tab, which
        saves before it lets go, and the second plays on with what the first bought."""
        b = self.browser
        self.load("14-tab-a")
        first = b.session
        here = "document.getElementById('here')"
        status = "document.getElementById('status').textContent"
        second_target = b.open_page()
        second = b.session

        def to(session):
            # Input goes to the tab in front (a tab behind draws no frames to take it).
            b.session = session
            b.call("Page.bringToFront")
        try:
            b.navigate(self.url)
            b.wait_for("document.readyState === 'complete' && %s.style.display !== 'none'" % here, 90, "PLAY HERE")
            self.assertEqual(b.evaluate(status), "The game is open in another tab.")
            self.assertFalse(b.evaluate("document.getElementById('cover').classList.contains('ready')"))
            b.screenshot(os.path.join(OUT, "14-tab-b-elsewhere.png"))

            to(first)
            bought = self.buy_gun(3)  # not waited for: the hand-over must wait for its copy
            to(second)
            x, y = b.evaluate("(() => { const r = %s.getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % here)
            b.tap(x, y)
            b.wait_for("document.getElementById('cover').classList.contains('ready')", 30, "TAP TO PLAY here")

            to(first)
            b.wait_for("%s === 'The game is open in another tab.'" % status, 10, "the first tab stopped")
            stopped_at = self.state()["frame"]
            time.sleep(0.5)
            self.assertEqual(self.state()["frame"], stopped_at, "the first tab runs no more ticks")
            b.screenshot(os.path.join(OUT, "14-tab-a-elsewhere.png"))

            to(second)
            b.tap(WIDTH / 2, HEIGHT / 2)
            b.wait_for("window.squadrunFirstFrameMs !== undefined", 30, "the first frame")
            self.wait_screen("FirstPage")
            kept = self.state()["save"]
            self.assertEqual(kept["money"], bought["money"], "the purchase in the other tab is here")
            self.assertEqual(kept["role1_gunType_4"], bought["role1_gunType_4"])
        finally:
            b.call("Target.closeTarget", session=False, targetId=second_target)
            b.session = first
            b.call("Page.bringToFront")


class Updates(unittest.TestCase):
    """A new build reaches a player who has the old one, whatever the dates of its files."""

    def test_a_new_build_with_older_dates_replaces_the_old(self):
        if not chromium():
            self.skipTest("no chromium")
        work = tempfile.mkdtemp(prefix="squadrun-update-")
        live = os.path.join(work, "site")
        shutil.copytree(SITE, live)
        server, port = serve(live)
        browser = Browser(os.path.join(work, "profile"))
        try:
            browser.open_page()
            build = "document.querySelector('meta[name=squadrun-build]').content"
            browser.navigate("http://127.0.0.1:%d/" % port)
            browser.wait_for("navigator.serviceWorker.controller !== null && "
                             "document.getElementById('cover').classList.contains('ready')", 90, "the old build")
            old = browser.evaluate(build)
            # The next build, copied with its dates as they were (cp -p, rsync -a): its page and worker
            # are older by the clock than the ones the browser has, and differ only in bytes.
            new = "f" * 16 if old != "f" * 16 else "e" * 16
            past = time.time() - 3600
            for name in ("sw.js", "index.html"):
                path = os.path.join(live, name)
                with open(path) as f:
                    text = f.read()
                for ext in (".br", ".gz"):
                    if os.path.exists(path + ext):
                        os.remove(path + ext)
                with open(path, "w") as f:
                    f.write(text.replace(old, new))
                os.utime(path, (past, past))
            # One visit: the page finds the new worker, which takes over, and the page (still on its
            # cover) reloads into the new build by itself.
            browser.navigate("http://127.0.0.1:%d/" % port)
            browser.wait_for("document.readyState === 'complete' && %s === %s" % (build, json.dumps(new)), 60,
                             "the new build after one reload")
            browser.wait_for("caches.keys().then(k => k.includes('squadrun-shell-%s') && "
                             "!k.includes('squadrun-shell-%s'))" % (new, old), 30, "the old build's shell gone")
        finally:
            browser.close()
            server.terminate()
            server.wait()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
