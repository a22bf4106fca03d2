#!/usr/bin/env python3
"""Pause, resume, quit and the end of a run in the real program, driven by input scripts.

Usage: hits_e2e.py PATH/TO/squadrun PATH/TO/res

Every run is repeatable (--clock pins the wall clock and so every random seed), so a first run can
find where a button stands and a second run, with the same ticks up to there, can press it.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = ""
RES = ""
CLOCK = "1700000000"
BATTLE = 48  # a tick at which the battle started by a tap on tick 5 runs (after the 1 s wipe)


class PauseAndEnd(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="squadrun-hits-")
        self.save = os.path.join(self.dir, "save")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_script(self, lines, frames, device="640x960"):
        with open(self.path("script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd = [PROGRAM, "--headless", "--res", RES, "--save-dir", self.save, "--clock", CLOCK, "--device", device,
               "--frames", str(frames), "--input", self.path("script.txt")]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def load(self, name):
        with open(self.path(name)) as f:
            return json.load(f)

    def node(self, scene, name, key="name"):
        """The first node whose `key` is `name` in a scene dump, depth first."""
        stack = [scene["root"]]
        while stack:
            n = stack.pop(0)
            if n.get(key) == name:
                return n
            stack = n.get("children", []) + stack
        return None

    def where(self, lines, tick, name, device="640x960"):
        """Where node `name` stands (design units) at the end of `tick` of a run with `lines`."""
        self.run_script(lines + [f"{tick} dump-scene {self.path('where.json')}"], tick, device)
        n = self.node(self.load("where.json"), name)
        self.assertIsNotNone(n, f"no {name} at tick {tick}")
        return n["screen"]

    def start(self, device="640x960"):
        """The script's first line: PLAY on the main menu (its place follows the screen's height)."""
        self.run_script([f"2 dump-scene {self.path('menu-scene.json')}"], 2, device)
        play = self.node(self.load("menu-scene.json"), "PLAY", key="text")["screen"]
        return [f"5 tap {play[0]} {play[1]}"]

    def test_pause_twice_gives_one_panel_and_the_frame_count_stands_still_until_resume(self):
        lines = self.start()
        pause = self.where(lines, BATTLE, "pauseButton")
        lines += [f"{BATTLE + 2} tap {pause[0]} {pause[1]}", f"{BATTLE + 4} tap {pause[0]} {pause[1]}",
                  f"{BATTLE + 6} dump-state {self.path('paused.json')}", f"{BATTLE + 206} dump-state {self.path('later.json')}"]
        resume = self.where(lines, BATTLE + 206, "resumeButton")
        lines += [f"{BATTLE + 208} tap {resume[0]} {resume[1]}", f"{BATTLE + 210} dump-state {self.path('resumed.json')}",
                  f"{BATTLE + 250} dump-state {self.path('running.json')}", f"{BATTLE + 250} dump-scene {self.path('running-scene.json')}"]
        self.run_script(lines, BATTLE + 250)

        paused, later = self.load("paused.json")["battle"], self.load("later.json")["battle"]
        self.assertTrue(paused["isPaused"])
        self.assertEqual(paused["endUi"]["mode"], "pause")
        self.assertEqual(later["frameCounter"], paused["frameCounter"], "200 ticks of pause")
        resumed, running = self.load("resumed.json")["battle"], self.load("running.json")["battle"]
        self.assertFalse(resumed["isPaused"])
        self.assertIsNone(resumed["endUi"])
        self.assertEqual(running["frameCounter"] - resumed["frameCounter"], 40, "one frame per tick again")

        scene = self.load("running-scene.json")
        battle = self.node(scene, "BattleScene")
        self.assertEqual(sum(1 for c in battle["children"] if c.get("type") == "EndUiScene"), 0)

    def test_the_back_key_pauses_and_resumes(self):
        lines = self.start() + [f"{BATTLE} key back", f"{BATTLE + 1} dump-state {self.path('paused.json')}",
                                f"{BATTLE + 41} key back", f"{BATTLE + 42} dump-state {self.path('resumed.json')}"]
        self.run_script(lines, BATTLE + 42)
        paused, resumed = self.load("paused.json")["battle"], self.load("resumed.json")["battle"]
        self.assertEqual(paused["endUi"]["mode"], "pause")
        self.assertIsNone(resumed["endUi"])
        self.assertEqual(resumed["frameCounter"], paused["frameCounter"] + 1)

    def test_quit_saves_what_the_run_holds_leaves_play_time_and_wipes_to_the_menu(self):
        # A save from an earlier session: 30 coins, 7 stars, two finished runs.
        os.makedirs(self.save, exist_ok=True)
        with open(os.path.join(self.save, "squadrun.xml"), "w") as f:
            f.write("<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
                    '    <int name="money" value="30" />\n    <int name="starNumber" value="7" />\n'
                    '    <int name="playTime" value="2" />\n</map>\n')
        lines = self.start() + [f"{BATTLE} key back"]
        quit_at = self.where(lines, BATTLE + 2, "quitButton")
        lines += [f"{BATTLE + 300} dump-state {self.path('before.json')}", f"{BATTLE + 302} tap {quit_at[0]} {quit_at[1]}",
                  f"{BATTLE + 304} dump-state {self.path('leaving.json')}", f"{BATTLE + 350} dump-state {self.path('menu.json')}"]
        self.run_script(lines, BATTLE + 350)
        before = self.load("before.json")["battle"]
        leaving, menu = self.load("leaving.json"), self.load("menu.json")
        self.assertEqual(leaving["save"]["money"], 30 + before["coinsCollected"])
        self.assertEqual(leaving["save"]["starNumber"], 7 + before["starsCollected"])
        self.assertEqual(leaving["save"]["playTime"], 2)
        self.assertEqual(leaving["bridge"].get("showAdGame", 0), 0)
        self.assertFalse(leaving["audio"]["musicPlaying"])
        self.assertEqual(menu["screen"], "FirstPage")
        with open(os.path.join(self.save, "squadrun.xml")) as f:
            self.assertIn('name="playTime" value="2"', f.read())

    def test_screenshots_of_the_pause_panel(self):
        for device in ("640x960", "720x1280"):
            with self.subTest(device=device):
                shot = self.path(f"pause-{device}.png")
                self.run_script(self.start(device) + [f"{BATTLE + 60} key back", f"{BATTLE + 70} screenshot {shot}"],
                                BATTLE + 70, device)
                self.assertTrue(os.path.getsize(shot) > 0)
                keep = os.environ.get("SQUADRUN_SHOTS")
                if keep:
                    shutil.copy(shot, keep)


if __name__ == "__main__":
    PROGRAM, RES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
