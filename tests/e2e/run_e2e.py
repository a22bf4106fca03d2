#!/usr/bin/env python3
"""Runs the real program with flags and input scripts; checks exit status, messages and dumps.

Usage: run_e2e.py PATH/TO/squadrun PATH/TO/res
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_common

PROGRAM = ""
RES = ""


class Harness(e2e_common.ScratchTest):
    prefix = "squadrun-e2e-"

    def setUp(self):
        super().setUp()
        self.save = os.path.join(self.dir, "save")

    def script(self, text, name="script.txt"):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def run_program(self, *args, res=True, save=True, env=None):
        cmd = [PROGRAM]
        if res:
            cmd += ["--res", RES]
        if save:
            cmd += ["--save-dir", self.save]
        cmd += list(args)
        return subprocess.run(cmd, capture_output=True, text=True, timeout=120, env=env)

    def load(self, name):
        with open(self.path(name)) as f:
            return json.load(f)

    def test_usage_errors_exit_2_naming_the_flag_before_any_tick(self):
        cases = [
            (["--bogus"], "--bogus"),
            (["--frames", "-3"], "--frames"),
            (["--frames", "ten"], "--frames"),
            (["--device", "640by960"], "--device"),
            (["--device", "0x960"], "--device"),
            (["--clock", "-1"], "--clock"),
            (["--clock", "noon"], "--clock"),
            (["--renderer", "gpu"], "--renderer"),
            (["--input", self.path("missing.txt")], "missing.txt"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                r = self.run_program("--headless", "--frames", "5", "--dump-state", self.path("state.json"), *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(named, r.stderr)
                self.assertFalse(os.path.exists(self.path("state.json")), "a tick ran")

    def test_malformed_scripts_exit_2_with_file_and_line(self):
        cases = [
            ("# comment\n\n1 tap 5\n", 3, "expected 'tap X Y'"),
            ("1 tap 5 5\n2 warp 1 1\n", 2, "unknown command"),
            ("1 down 1 5 5\n2 move 2 6 6\n", 2, "move of finger 2, which is not down"),
            ("1 down 1 5 5\n\n2 down 1 6 6\n", 3, "down of finger 1, which is already down"),
            ("1 up 4 5 5\n", 1, "up of finger 4, which is not down"),
            ("1 down 4 5 5\n2 cancel 4 5 5\n3 cancel 4 5 5\n", 3, "cancel of finger 4, which is not down"),
            ("7 tap 5 5\n# later\n6 tap 5 5\n", 3, "tick 6 comes after tick 7: ticks must not decrease"),
            ("1 tap 10,5 5\n", 1, "expected a decimal coordinate"),
            ("1 key menu\n", 1, "unknown key"),
        ]
        for text, line, message in cases:
            with self.subTest(text=text):
                script = self.script(text)
                r = self.run_program("--headless", "--frames", "5", "--input", script,
                                     "--dump-state", self.path("state.json"))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(f"{script}:{line}: {message}", r.stderr)
                self.assertFalse(os.path.exists(self.path("state.json")))

    def test_missing_res_folder_exits_1_naming_it(self):
        missing = self.path("no-res")
        r = self.run_program("--headless", "--frames", "1", "--res", missing, res=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(missing, r.stderr)

    def test_save_folder_that_cannot_be_created_exits_1_naming_it(self):
        with open(self.path("plain-file"), "w") as f:
            f.write("x")
        blocked = os.path.join(self.path("plain-file"), "save")
        r = self.run_program("--headless", "--frames", "1", "--save-dir", blocked, save=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(blocked, r.stderr)

    @unittest.skipIf(os.geteuid() == 0, "root writes through permission bits")
    def test_read_only_save_folder_exits_1_naming_it(self):
        locked = self.path("locked")
        os.mkdir(locked, 0o500)
        try:
            r = self.run_program("--headless", "--frames", "1", "--save-dir", locked, save=False)
        finally:
            os.chmod(locked, 0o700)
        self.assertEqual(r.returncode, 1)
        self.assertIn(locked, r.stderr)

    @unittest.skipUnless(os.path.isdir("/proc/self/fdinfo"), "needs procfs")
    def test_existing_save_folder_that_refuses_files_exits_1_naming_it(self):
        # procfs refuses new files even to root, unlike permission bits.
        r = self.run_program("--headless", "--frames", "1", "--save-dir", "/proc/self/fdinfo", save=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("/proc/self/fdinfo is not writable", r.stderr)

    def test_missing_save_folder_is_created_with_its_parents(self):
        nested = self.path("a/b/c")
        r = self.run_program("--headless", "--frames", "1", "--save-dir", nested, save=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isdir(nested))

    def test_the_per_user_data_folder_is_the_default_save_folder(self):
        env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
        env["HOME"] = self.path("home")
        r = self.run_program("--headless", "--frames", "1", save=False, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isdir(self.path("home/.local/share/squadrun")))

    def test_frames_n_exits_0_and_the_dumps_say_frame_n(self):
        for device, visible in [("640x960", [640, 960]), ("720x1280", [640, 1138]), ("1080x1920", [640, 1138])]:
            with self.subTest(device=device):
                r = self.run_program("--headless", "--frames", "37", "--device", device,
                                     "--dump-scene", self.path("scene.json"), "--dump-state", self.path("state.json"))
                self.assertEqual(r.returncode, 0, r.stderr)
                scene, state = self.load("scene.json"), self.load("state.json")
                self.assertEqual(scene["frame"], 37)
                self.assertEqual(scene["directorFrames"], 37)
                self.assertEqual(scene["visibleSize"], visible)
                self.assertEqual(scene["root"]["type"], "Scene")
                self.assertEqual(state["frame"], 37)
                self.assertEqual(state["visibleSize"], visible)
                self.assertIsInstance(state["screen"], str)
                for key in ("save", "bridge"):
                    self.assertIsInstance(state[key], dict)
                self.assertEqual(set(state["audio"]),
                                 {"music", "musicLoop", "musicVolume", "musicPlaying", "effects"})

    def test_the_res_folder_beside_the_program_is_the_default(self):
        r = self.run_program("--headless", "--frames", "1", res=False)
        beside = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "res")
        if os.path.isdir(beside):
            self.assertEqual(r.returncode, 0, r.stderr)
        else:
            self.assertEqual(r.returncode, 1)
            self.assertIn(beside, r.stderr)

    def test_background_stops_the_main_loop_until_foreground(self):
        script = self.script(
            "5 dump-scene " + self.path("before.json") + "\n"
            "10 background\n"
            "15 dump-scene " + self.path("away.json") + "\n"
            "30 foreground\n"
            "30 dump-scene " + self.path("back.json") + "\n")
        r = self.run_program("--headless", "--frames", "50", "--input", script, "--dump-scene", self.path("end.json"))
        self.assertEqual(r.returncode, 0, r.stderr)
        # Ticks 10..29 run with the main loop stopped.
        expected = {"before.json": (5, 5), "away.json": (15, 9), "back.json": (30, 10), "end.json": (50, 30)}
        for name, (frame, director_frames) in expected.items():
            with self.subTest(dump=name):
                dump = self.load(name)
                self.assertEqual(dump["frame"], frame)
                self.assertEqual(dump["directorFrames"], director_frames)

    def find_node(self, node, predicate):
        if predicate(node):
            return node
        for child in node.get("children", []):
            found = self.find_node(child, predicate)
            if found:
                return found
        return None

    def test_dumps_are_written_when_the_game_ends_the_main_loop(self):
        # The main menu's EXIT ends the main loop; find it where the menu put it.
        r = self.run_program("--headless", "--frames", "1", "--dump-scene", self.path("menu.json"))
        self.assertEqual(r.returncode, 0, r.stderr)
        exit_button = self.find_node(self.load("menu.json")["root"],
                                     lambda n: n["type"] == "Button" and n.get("text") == "EXIT")
        if not exit_button:
            self.skipTest("no EXIT button on the first screen")
        x, y = exit_button["screen"]
        script = self.script(f"4 key back\n5 tap {x} {y}\n")
        r = self.run_program("--headless", "--frames", "1000", "--input", script,
                             "--dump-scene", self.path("scene.json"), "--dump-state", self.path("state.json"))
        self.assertEqual(r.returncode, 0, r.stderr)
        # The tap lifts at tick 6, inside the button: the loop ends after that tick.
        self.assertEqual(self.load("scene.json")["frame"], 6)
        self.assertEqual(self.load("scene.json")["directorFrames"], 6)
        self.assertEqual(self.load("state.json")["frame"], 6)

    def test_a_dump_that_cannot_be_written_is_a_failure(self):
        r = self.run_program("--headless", "--frames", "2", "--dump-state", self.path("no/such/dir/state.json"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no/such/dir/state.json", r.stderr)

    def png_size(self, name):
        with open(self.path(name), "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")

    def test_screenshots_are_device_sized_and_repeatable(self):
        script = self.script("3 screenshot " + self.path("tick3.png") + "\n")
        for run in ("a", "b"):
            r = self.run_program("--headless", "--frames", "12", "--device", "720x1280", "--input", script,
                                 "--screenshot", self.path(run + ".png"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(self.png_size(run + ".png"), (720, 1280))
            self.assertEqual(self.png_size("tick3.png"), (720, 1280))
        with open(self.path("a.png"), "rb") as a, open(self.path("b.png"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_screenshot_that_cannot_be_written_is_a_failure(self):
        r = self.run_program("--headless", "--frames", "2", "--screenshot", self.path("no/such/dir/shot.png"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no/such/dir/shot.png", r.stderr)

    def screenshot_refused(self, target):
        """A screenshot to `target` by the flag and by a script line: exit 1 naming it, nothing left."""
        script = self.script("2 screenshot " + target + "\n")
        for args in (["--screenshot", target], ["--input", script]):
            with self.subTest(target=target, by=args[0]):
                r = self.run_program("--headless", "--frames", "3", *args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("cannot write the screenshot " + target, r.stderr)
                if not target.startswith("/dev/"):
                    self.assertFalse(os.path.exists(target), "a truncated picture was left behind")

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_screenshot_to_a_full_device_is_a_failure(self):
        self.screenshot_refused("/dev/full")

    def test_a_screenshot_on_a_full_file_system_is_a_failure(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        small = self.path("small")
        os.mkdir(small)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=32k", "tmpfs", small], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode().strip())
        try:
            # A 640 x 960 screenshot of the menu is tens of kilobytes: it cannot fit.
            self.screenshot_refused(os.path.join(small, "shot.png"))
        finally:
            subprocess.run(["umount", small], check=True)

    def test_the_frame_log_has_one_row_per_tick_naming_the_screen(self):
        script = self.script("5 tap 320 768\n")
        r = self.run_program("--headless", "--frames", "30", "--clock", "1700000000", "--input", script,
                             "--frame-log", self.path("frames.csv"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("frames.csv")) as f:
            rows = [line.rstrip("\n").split(",") for line in f]
        self.assertEqual(rows[0], ["tick", "screen", "update_us", "draw_list_us", "render_us", "draw_calls",
                                   "quads"])
        self.assertEqual([int(row[0]) for row in rows[1:]], list(range(1, 31)))
        screens = [row[1] for row in rows[1:]]
        # PLAY on tick 5 builds the battle in that tick; the wipe draws both screens for a second.
        self.assertEqual(screens[:5], ["FirstPage"] * 5)
        self.assertEqual(screens[5:], ["BattleScene"] * 25)
        for row in rows[1:]:
            self.assertTrue(all(int(v) >= 0 for v in row[2:]), row)
            self.assertGreater(int(row[5]), 0, row)
            self.assertGreaterEqual(int(row[6]), int(row[5]) // 2, row)
        r = self.run_program("--headless", "--frames", "2", "--frame-log", self.path("no/such/dir/f.csv"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no/such/dir/f.csv", r.stderr)

    def test_pictures_decoded_ahead_draw_and_play_the_same(self):
        # PLAY, a battle that spawns and fights, a screenshot in the middle of it: the same bytes (pictures,
        # state and the sound mix) whether pictures and sounds were decoded when first used, all at launch,
        # or on the worker thread.
        script = self.script("5 tap 320 768\n300 screenshot " + self.path("mid-{}.png") + "\n")
        for mode in ("off", "launch", "worker"):
            text = open(script).read().replace("{}", mode)
            mine = self.script(text, name="play-" + mode + ".txt")
            shutil.rmtree(self.save, ignore_errors=True)  # each run from a fresh save
            r = self.run_program("--headless", "--frames", "420", "--clock", "1700000000", "--input", mine,
                                 "--preload", mode, "--dump-state", self.path("state-" + mode + ".json"),
                                 "--screenshot", self.path("end-" + mode + ".png"),
                                 "--audio-out", self.path("mix-" + mode + ".wav"))
            self.assertEqual(r.returncode, 0, r.stderr)
        for name in ("mid-{}.png", "state-{}.json", "end-{}.png", "mix-{}.wav"):
            with open(self.path(name.format("off")), "rb") as f:
                want = f.read()
            for mode in ("launch", "worker"):
                with open(self.path(name.format(mode)), "rb") as f:
                    self.assertEqual(f.read(), want, name.format(mode))
        r = self.run_program("--headless", "--frames", "1", "--preload", "soon")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--preload", r.stderr)

    def test_help_and_version(self):
        r = self.run_program("--help", res=False, save=False)
        self.assertEqual(r.returncode, 0)
        for flag in ("--headless", "--frames", "--device", "--save-dir", "--res", "--clock", "--input",
                     "--dump-scene", "--dump-state", "--screenshot", "--mute", "--frame-log"):
            self.assertIn(flag, r.stdout)
        r = self.run_program("--version", res=False, save=False)
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith("squadrun "), r.stdout)


if __name__ == "__main__":
    PROGRAM, RES = e2e_common.program_and_res(__doc__)
    if not os.path.isdir(RES):
        RES = tempfile.mkdtemp(prefix="squadrun-e2e-res-")
    unittest.main(argv=[sys.argv[0], "-v"])
