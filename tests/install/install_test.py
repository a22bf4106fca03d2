#!/usr/bin/env python3
"""The installed program: an install into a temporary prefix, moved elsewhere, runs headless from there;
its desktop entry and metainfo validate; the Debian package builds with its dependencies and lintian
reports no error.

usage: install_test.py BUILD_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = ""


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
        desktop = os.path.join(moved, "share/applications/net.squadrun.SquadRun.desktop")
        r = run(["desktop-file-validate", desktop])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "")
        r = run(["appstreamcli", "validate", "--no-net",
                 os.path.join(moved, "share/metainfo/net.squadrun.SquadRun.metainfo.xml")])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_the_debian_package_builds_with_its_dependencies_and_lintian_finds_no_error(self):
        out = os.path.join(self.dir, "deb")
        r = run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = [f for f in os.listdir(out) if f.startswith("squadrun_") and f.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        deb = os.path.join(out, debs[0])
        info = run(["dpkg-deb", "-I", deb]).stdout
        depends = [line for line in info.splitlines() if line.strip().startswith("Depends:")]
        self.assertTrue(depends, info)
        for lib in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libc6"):
            self.assertIn(lib, depends[0])
        files = run(["dpkg-deb", "-c", deb]).stdout
        for path in ("./usr/games/squadrun", "./usr/share/squadrun/res/font/font.ttf",
                     "./usr/share/applications/net.squadrun.SquadRun.desktop",
                     "./usr/share/icons/hicolor/512x512/apps/squadrun.png", "./usr/share/doc/squadrun/copyright"):
            self.assertIn(path, files)
        r = run(["lintian", "--no-tag-display-limit", deb])
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], r.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1])
