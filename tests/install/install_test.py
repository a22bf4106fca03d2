#!/usr/bin/env python3
"""The installed programs: an install into a temporary prefix, moved elsewhere, runs headless from there;
its desktop entry and metainfo validate, the window's class is the entry's, each manual page lists the
flags its program's --help lists, and the player's program links nothing of the lab's. The Debian
packages (the player's program, the lab's, and their data for every architecture) build with their
dependencies, twice to the same bytes, and lintian --pedantic reports nothing.

usage: install_test.py BUILD_DIR APP_ID
"""
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = ""
APP_ID = "net.squadrun.SquadRun"
# Info tags lintian may give that the README explains (its Install section); none at present.
EXPLAINED_INFO_TAGS = set()


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=600, **kw)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="squadrun-install-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_a_moved_prefix_runs_and_its_desktop_files_validate(self):
        prefix = os.path.join(self.dir, "prefix")
        r = run(["cmake", "--install", BUILD, "--prefix", prefix])
        self.assertEqual(r.returncode, 0, r.stderr)
        for size in (16, 22, 24, 32, 48, 64, 128, 256, 512):
            icon = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/squadrun.png" % (size, size))
            self.assertTrue(os.path.isfile(icon), icon)
        moved = os.path.join(self.dir, "moved")
        os.rename(prefix, moved)
        home = os.path.join(self.dir, "home")
        state = os.path.join(self.dir, "state.json")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        r = run([os.path.join(moved, "bin/squadrun"), "--headless", "--frames", "60", "--dump-state", state],
                env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(state) as f:
            self.assertEqual(json.load(f)["screen"], "FirstPage")
        # The save folder is the per-user data folder.
        self.assertTrue(os.path.isdir(os.path.join(home, ".local/share/squadrun")))
        desktop = os.path.join(moved, "share/applications/%s.desktop" % APP_ID)
        r = run(["desktop-file-validate", desktop])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "")
        r = run(["appstreamcli", "validate", "--no-net",
                 os.path.join(moved, "share/metainfo/%s.metainfo.xml" % APP_ID)])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.check_the_metainfo_names_the_program_and_its_screenshots_were_made(
            os.path.join(moved, "share/metainfo/%s.metainfo.xml" % APP_ID))
        self.check_the_window_class_is_the_entrys(os.path.join(moved, "bin/squadrun"), desktop)
        for program in ("squadrun", "squadrun-lab"):
            self.check_the_manual_page_lists_what_help_lists(moved, program)
        # The player's program links nothing of the lab's (Cairo, fontconfig) or of the asset generator's
        # (LAME); the lab's draws its charts with Cairo.
        needed = {name: set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                                      run(["readelf", "-d", os.path.join(moved, "bin", name)]).stdout))
                  for name in ("squadrun", "squadrun-lab")}
        self.assertIn("libSDL2-2.0.so.0", needed["squadrun"])
        for lib in needed["squadrun"]:
            self.assertFalse(re.match(r"lib(cairo|fontconfig|mp3lame)", lib), needed["squadrun"])
        self.assertTrue(any(lib.startswith("libcairo") for lib in needed["squadrun-lab"]), needed["squadrun-lab"])

    def check_the_manual_page_lists_what_help_lists(self, prefix, program):
        """The page is made from the program's own command line: the same flags, in the same order."""
        r = run([os.path.join(prefix, "bin", program), "--help"], env=dict(os.environ, COLUMNS="300"))
        self.assertEqual(r.returncode, 0, r.stderr)
        help_flags = []
        for line in r.stdout.splitlines():
            m = re.match(r"^  (-\S+)(?: (\S+))?", line)
            if m:
                help_flags.append((m.group(1).split(","), m.group(2)))
        with gzip.open(os.path.join(prefix, "share/man/man6/%s.6.gz" % program), "rt") as f:
            page = f.read()
        page_flags = []
        lines = page.splitlines()
        for i, line in enumerate(lines):
            if line == ".TP" and i + 1 < len(lines) and lines[i + 1].startswith("\\fB\\-"):
                names = re.findall(r"\\fB((?:\\-)+[^\\]+(?:\\-[^\\]+)*)\\fR", lines[i + 1])
                kind = re.search(r"\\fI([^\\]+)\\fR", lines[i + 1])
                page_flags.append(([n.replace("\\-", "-") for n in names], kind.group(1) if kind else None))
        self.assertGreater(len(help_flags), 20, r.stdout)
        self.assertEqual(page_flags, help_flags)
        for section in ("SYNOPSIS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
            self.assertIn(".SH %s\n" % section, page)

    def check_the_metainfo_names_the_program_and_its_screenshots_were_made(self, metainfo):
        """What a software centre reads: the program it provides, the entry it launches, and screenshots the
        build made with the game's own screenshot command."""
        import struct
        import xml.etree.ElementTree as ET
        root = ET.parse(metainfo).getroot()
        self.assertEqual([b.text for b in root.findall("provides/binary")], ["squadrun"])
        self.assertEqual(root.find("launchable").text, APP_ID + ".desktop")
        images = root.findall("screenshots/screenshot/image")
        self.assertGreaterEqual(len(images), 3)
        for image in images:
            shot = os.path.join(BUILD, "packaging/screenshots", image.text.rsplit("/", 1)[1])
            with open(shot, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", shot)
            self.assertEqual(struct.unpack(">II", head[16:24]), (int(image.get("width")), int(image.get("height"))))

    def check_the_window_class_is_the_entrys(self, program, desktop):
        """A dock matches a window to its menu entry (and shows the entry's icon) by the window's class."""
        with open(desktop) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry.get("StartupWMClass"), APP_ID)
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        game = None
        try:
            with os.fdopen(rfd) as f:
                number = f.readline().strip()
            self.assertTrue(number, "Xvfb did not start")
            env = dict(os.environ, DISPLAY=":" + number, HOME=os.path.join(self.dir, "home"))
            for name in ("SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS", "XDG_DATA_HOME", "XDG_STATE_HOME"):
                env.pop(name, None)
            game = subprocess.Popen([program, "--renderer", "software", "--mute", "--frames", "400"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            ids = run(["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Squad Run$"],
                      env=env).stdout.split()
            self.assertTrue(ids, "no window titled 'Squad Run' appeared")
            wm_class = run(["xprop", "-id", ids[0], "WM_CLASS"], env=env).stdout
            self.assertEqual(wm_class.strip(), 'WM_CLASS(STRING) = "%s", "%s"' % (APP_ID, APP_ID))
            self.assertEqual(game.wait(timeout=60), 0, game.stderr.read().decode())
        finally:
            if game and game.poll() is None:
                game.kill()
                game.wait()
            xvfb.terminate()
            xvfb.wait(timeout=10)

    def packages(self, name):
        out = os.path.join(self.dir, name)
        r = run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = {os.path.basename(d).split("_")[0]: d for d in glob.glob(os.path.join(out, "*.deb"))}
        self.assertEqual(sorted(debs), ["squadrun", "squadrun-data", "squadrun-lab"], debs)
        return debs["squadrun"], debs["squadrun-data"], debs["squadrun-lab"]

    def test_the_debian_packages_build_the_same_bytes_twice_and_lintian_finds_nothing(self):
        game, data, lab = self.packages("deb")
        # Two runs (a second apart, so any clock in them would show) give the same bytes.
        time.sleep(1.1)
        again = self.packages("deb-again")
        for first, second in zip((game, data, lab), again):
            with open(first, "rb") as a, open(second, "rb") as b:
                self.assertTrue(a.read() == b.read(), "%s and %s differ" % (first, second))

        def control(deb):
            fields = {}
            for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
                if ": " in line and not line.startswith(" "):
                    key, value = line.split(": ", 1)
                    fields[key] = value
            return fields

        g, d, lab_fields = control(game), control(data), control(lab)
        self.assertEqual(d["Architecture"], "all")
        self.assertIn("squadrun-data (= %s)" % g["Version"], g["Depends"])
        self.assertIn("squadrun-data (= %s)" % g["Version"], lab_fields["Depends"])
        self.assertNotIn("libcairo", g["Depends"])
        self.assertIn("libcairo", lab_fields["Depends"])
        for lib in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libc6"):
            self.assertIn(lib, g["Depends"])
        for fonts in ("fonts-dejavu-core", "fonts-roboto-unhinted"):
            self.assertIn(fonts, d["Depends"])
        files = run(["dpkg-deb", "-c", game]).stdout
        for path in ("./usr/games/squadrun", "./usr/share/applications/%s.desktop" % APP_ID,
                     "./usr/share/man/man6/squadrun.6.gz", "./usr/share/doc/squadrun/copyright"):
            self.assertIn(path, files)
        self.assertNotIn("./usr/share/squadrun/res", files)
        files = run(["dpkg-deb", "-c", data]).stdout
        for path in ("./usr/share/squadrun/res/sound/bg1.mp3", "./usr/share/icons/hicolor/512x512/apps/squadrun.png",
                     "./usr/share/doc/squadrun-data/copyright"):
            self.assertIn(path, files)
        # Every member owned by root, stamped with one time.
        for line in files.splitlines():
            self.assertTrue(line.split()[1] == "root/root", line)
        self.assertEqual(len({" ".join(line.split()[3:5]) for line in files.splitlines()}), 1)
        # The fonts are the font packages' own files, linked.
        unpacked = os.path.join(self.dir, "data")
        self.assertEqual(run(["dpkg-deb", "-x", data, unpacked]).returncode, 0)
        for name, system in (("font.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                             ("Impact.ttf", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf")):
            link = os.path.join(unpacked, "usr/share/squadrun/res/font", name)
            self.assertTrue(os.path.islink(link), link)
            self.assertEqual(os.path.normpath(os.path.join("/usr/share/squadrun/res/font", os.readlink(link))),
                             system)
        # The program is hardened and carries no compiler notes.
        unpacked = os.path.join(self.dir, "game")
        self.assertEqual(run(["dpkg-deb", "-x", game, unpacked]).returncode, 0)
        program = os.path.join(unpacked, "usr/games/squadrun")
        sections = run(["readelf", "-S", "-W", program]).stdout
        self.assertNotIn(".comment", sections)
        self.assertIn("BIND_NOW", run(["readelf", "-d", program]).stdout)
        self.assertIn("_chk", run(["nm", "-D", program]).stdout)

        self.assertIn("./usr/games/squadrun-lab", run(["dpkg-deb", "-c", lab]).stdout)
        r = run(["lintian", "--pedantic", "--info", "--tag-display-limit", "0", game, data, lab])
        tags = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
        unexplained = [t for t in tags if not (t.startswith("I:") and t.split()[2] in EXPLAINED_INFO_TAGS)]
        self.assertEqual(unexplained, [], r.stdout + r.stderr)

if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    BUILD = os.path.abspath(sys.argv[1])
    APP_ID = sys.argv[2]
    unittest.main(argv=sys.argv[:1])
