#!/usr/bin/env python3
"""Keyboard and gamepad play in the real program, and the canvas in a landscape or very tall frame,
driven by input scripts and read back from the state dumps.

Usage: controls_e2e.py PATH/TO/squadrun PATH/TO/res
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
CLOCK = "1700000000"


class Controls(e2e_common.ScratchTest):
    prefix = "squadrun-controls-"

    def run_script(self, lines, frames, device="720x1280"):
        lines = sorted(lines, key=lambda line: int(line.split()[0]))  # stable: a tick keeps its order
        with open(self.path("script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        save = self.path("save")
        shutil.rmtree(save, ignore_errors=True)
        cmd = [PROGRAM, "--headless", "--res", RES, "--save-dir", save, "--clock", CLOCK, "--device", device,
               "--frames", str(frames), "--input", self.path("script.txt")]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)

    def state(self, name):
        with open(self.path(name)) as f:
            return json.load(f)

    def dumps(self, ticks):
        return ["%d dump-state %s" % (t, self.path("s%d.json" % t)) for t in ticks]

    def test_keys_choose_play_then_steer_strike_switch_and_pause(self):
        # Down, up: the ring on PLAY; Enter presses it. The battle then runs from about tick 60.
        lines = ["10 key down", "12 key up", "14 key enter"]
        lines += ["100 keydown left", "140 keyup left"] + self.dumps([99, 141, 180])
        lines += ["300 key tab", "301 key space", "320 key back", "321 key right", "323 key enter"]
        lines += self.dumps([299, 302, 322, 400])
        self.run_script(lines, 400)
        before, after_walk, standing = self.state("s99.json"), self.state("s141.json"), self.state("s180.json")
        self.assertEqual(before["screen"], "BattleScene")
        x0 = before["battle"]["hero"]["x"]
        # Held left: he walked left to the clamp line; let go, he stands still.
        self.assertLess(after_walk["battle"]["hero"]["x"], x0 - 100)
        self.assertEqual(standing["battle"]["hero"]["x"], after_walk["battle"]["hero"]["x"])
        self.assertEqual(standing["battle"]["hero"]["y"], after_walk["battle"]["hero"]["y"])
        charged, struck = self.state("s299.json")["battle"], self.state("s302.json")["battle"]
        self.assertTrue(charged["isSpecialSkillReady"])
        self.assertFalse(struck["isSpecialSkillReady"])
        self.assertEqual(struck["squadFormation"], charged["squadFormation"] % 3 + 1)
        self.assertEqual(self.state("s302.json")["audio"]["effects"].get("sound/airplanejet.mp3"), 1)
        # P/Esc pauses; right moves the ring from RESUME to QUIT; Enter quits to the menu.
        self.assertTrue(self.state("s322.json")["battle"]["isPaused"])
        self.assertEqual(self.state("s400.json")["screen"], "FirstPage")

    def test_a_stick_steers_and_pad_buttons_press(self):
        lines = ["10 key pad-a", "12 key pad-a", "100 stick 1 0", "130 stick 0.1 0.1"]
        lines += ["300 key pad-y", "301 key pad-a", "310 key pad-start"] + self.dumps([99, 131, 160, 299, 302, 312])
        self.run_script(lines, 312)
        x0 = self.state("s99.json")["battle"]["hero"]["x"]
        x1 = self.state("s131.json")["battle"]["hero"]["x"]
        self.assertGreater(x1, x0 + 100)
        self.assertEqual(self.state("s160.json")["battle"]["hero"]["x"], x1)  # inside the dead zone: let go
        before, after = self.state("s299.json")["battle"], self.state("s302.json")["battle"]
        self.assertEqual(after["squadFormation"], before["squadFormation"] % 3 + 1)
        self.assertFalse(after["isSpecialSkillReady"])
        self.assertTrue(self.state("s312.json")["battle"]["isPaused"])

    def test_play_is_pressed_where_it_is_shown_in_any_frame(self):
        # The script's points are canvas points, mapped through the canvas's place in the frame.
        for device in ["1280x720", "600x1300", "420x1200", "200x300"]:
            with self.subTest(device=device):
                self.run_script(["5 dump-state " + self.path("menu.json")], 5, device)
                height = self.state("menu.json")["visibleSize"][1]
                self.run_script(["5 tap 320 %g" % (height * 0.8)] + self.dumps([60]), 60, device)
                self.assertEqual(self.state("s60.json")["screen"], "BattleScene")


if __name__ == "__main__":
    PROGRAM, RES = e2e_common.program_and_res(__doc__)
    unittest.main(argv=sys.argv[:1])
