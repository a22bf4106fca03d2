#!/usr/bin/env python3
"""The field of a real run: spawns at fixed frames and the air strike, from the state dumps of the real
program with a pinned clock (so every random draw repeats).

Usage: field_e2e.py PATH/TO/squadrun PATH/TO/res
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
W, H = 640.0, 960.0  # the visible canvas of the default 640x960 device

# A captain with a stored life far beyond the projectiles of a long run: the life level outside 1..3
# keeps the stored life, so the run reaches frame 5600.
LONG_LIFE_SAVE = """<?xml version='1.0' encoding='utf-8' standalone='yes' ?>
<map>
    <int name="hero_life_state" value="0" />
    <int name="life_TotalRole" value="100000" />
    <int name="life_NowRole" value="100000" />
</map>
"""


class Field(e2e_common.ScratchTest):
    prefix = "squadrun-field-"

    def setUp(self):
        super().setUp()
        self.save = os.path.join(self.dir, "save")
        os.makedirs(self.save)
        with open(os.path.join(self.save, "squadrun.xml"), "w") as f:
            f.write(LONG_LIFE_SAVE)

    def run_script(self, lines, frames):
        with open(self.path("script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd = [PROGRAM, "--headless", "--res", RES, "--save-dir", self.save, "--clock", CLOCK,
               "--frames", str(frames), "--input", self.path("script.txt")]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)

    def battle(self, name):
        with open(self.path(name)) as f:
            return json.load(f)

    def start(self):
        """PLAY, and the tick offset of the battle's frame count (found by a first short run)."""
        lines = ["1 tap 320 768"]
        self.run_script(lines + [f"100 dump-state {self.path('probe.json')}"], 100)
        offset = 100 - self.battle("probe.json")["battle"]["frameCounter"]
        return lines, offset

    def at_frames(self, frames):
        lines, offset = self.start()
        for f in frames:
            lines.append(f"{f + offset} dump-state {self.path(f'f{f}.json')}")
        self.run_script(lines, max(frames) + offset)
        dumps = {}
        for f in frames:
            dumps[f] = self.battle(f"f{f}.json")["battle"]
            self.assertEqual(dumps[f]["frameCounter"], f)
        return dumps

    def assert_zombies(self, zombies, expected, frame):
        """The last len(expected) zombies: (x, y above B = H + 100 + frame, kind), walked once."""
        got = zombies[-len(expected):]
        B = H + 100 + frame
        for z, (x, dy, kind) in zip(got, expected):
            self.assertAlmostEqual(z["worldX"], x, places=3)
            self.assertAlmostEqual(z["worldY"], B + dy - 0.5, places=3)  # half a pixel walked in its first pass
            self.assertEqual(z["zombieType"], kind)

    def test_spawns_at_the_fixed_frames_of_a_real_run(self):
        d = self.at_frames([200, 660, 1000, 1070, 2000, 2140, 5600])

        # Frame 200: one box at an edge, and a column of two zombie-1 at the centre.
        self.assertEqual(len(d[200]["boxList"]), 1)
        box = d[200]["boxList"][0]
        self.assertIn(box["worldX"], (150.0, W - 150))
        self.assertTrue(H + 200 <= box["worldY"] <= H + 210)
        self.assertEqual(len(d[200]["zombieList"]), 2)
        self.assert_zombies(d[200]["zombieList"], [(320, 0, 1), (320, 100, 1)], 200)

        # Frame 660: a weapon pickup born 760 px above the top edge (world y H + 100 + 2 x 660).
        weapon = d[660]["toolList"][-1]
        self.assertTrue(1 <= weapon["toolKind"] <= 6)
        self.assertEqual(weapon["worldY"], H + 1420)
        self.assertEqual(weapon["y"], H + 760)
        self.assertTrue(150 <= weapon["worldX"] <= W - 150)

        # Frame 1000: the zombie-1 wedge, whatever type was drawn.
        wedge = [(320 + 60 * i, 70 * i, 1) for i in (1, 2, 3)] + [(320 - 60 * i, 70 * i, 1) for i in (1, 2, 3)]
        self.assert_zombies(d[1000]["zombieList"], wedge, 1000)

        # Frames 1070 and 2140: waiting survivors above the top edge.
        for frame in (1070, 2140):
            s = d[frame]["survivorList"][-1]
            self.assertEqual(s["worldY"], H + 100 + frame)
            self.assertTrue(160 <= s["worldX"] <= W - 160)
            self.assertEqual(s["state"], 1)
        self.assertEqual(len(d[1070]["survivorList"]), 1)

        # Frame 2000: a column of five zombie-1; frame 5600: a row of six zombie-3.
        self.assert_zombies(d[2000]["zombieList"], [(320, 100 * i, 1) for i in range(5)], 2000)
        self.assert_zombies(d[5600]["zombieList"], [(160 + 60 * i, 0, 3) for i in range(6)], 5600)

    def test_the_air_strike_of_a_real_run(self):
        lines, offset = self.start()
        tap = 300 + offset  # the strike is charged from frame 201
        lines += [f"{tap - 1} dump-state {self.path('before.json')}", f"{tap} tap {W - 100} 100",
                  f"{tap} dump-state {self.path('tapped.json')}",
                  f"{tap + 84} dump-state {self.path('landing.json')}",
                  f"{tap + 85} dump-state {self.path('landed.json')}"]
        self.run_script(lines, tap + 85)
        before, tapped = self.battle("before.json"), self.battle("tapped.json")
        landing, landed = self.battle("landing.json"), self.battle("landed.json")
        self.assertTrue(before["battle"]["isSpecialSkillReady"])
        self.assertFalse(tapped["battle"]["isSpecialSkillReady"])
        # The tap on the charged button leaves the steering target alone.
        self.assertEqual(tapped["battle"]["touchTargetX"], before["battle"]["touchTargetX"])

        def effects(dump, name):
            return dump["audio"]["effects"].get(name, 0)

        self.assertEqual(effects(tapped, "sound/airplanejet.mp3"), 1)
        self.assertEqual(effects(tapped, "sound/fallingbomb.mp3"), 10)
        self.assertEqual(effects(landing, "sound/explosionairatrike.mp3"), 0)
        self.assertEqual(effects(landed, "sound/explosionairatrike.mp3"), 10)
        # Ten bombs of 31 (skill level 1 on a fresh store) on every zombie: all fall, none counts as
        # destroyed by the squad, and each bomb below life 1 plays the fall sound again.
        zombies = landed["battle"]["zombieList"]
        self.assertGreater(len(zombies), 0)
        falls = effects(landed, "sound/zombie_falldown_1.mp3") - effects(landing, "sound/zombie_falldown_1.mp3")
        self.assertGreaterEqual(falls, 7 * len(zombies))
        for z in zombies:
            self.assertEqual(z["state"], 2)
            self.assertLessEqual(z["life"], 100 - 310)
        self.assertEqual(landed["battle"]["zombiesKilled"], landing["battle"]["zombiesKilled"])
        self.assertGreaterEqual(len(landed["battle"]["effectList"]) - len(landing["battle"]["effectList"]), 10)


if __name__ == "__main__":
    PROGRAM, RES = e2e_common.program_and_res(__doc__)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
