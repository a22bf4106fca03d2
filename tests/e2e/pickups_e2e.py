#!/usr/bin/env python3
"""Pickups in the real program: the captain is steered onto the pickups the field brings and each
one's effect shows in the state and scene dumps.

Usage: pickups_e2e.py PATH/TO/squadrun PATH/TO/res [--every-kind SCRIPT_OUT]

Every run is repeatable (--clock pins the wall clock and so every random seed), so a first run finds
where the next pickup lies and when it reaches the captain, and the next run, with the same script up
to there plus a tap that walks him under it, collects it. A collection changes what follows (other
hits, other random draws), so the search goes one pickup at a time.

With --every-kind the search runs on until every kind 1..11 has been collected and writes the script,
which plays the same run in the window (--input SCRIPT_OUT without --headless).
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
CAPTAIN_Y = 480  # the captain's line on a 640 x 960 canvas: he starts at its centre and only moves sideways
LEVELS = {"role1_gunType_1": 2, "role1_gunType_2": 3, "role1_gunType_3": 1, "role1_gunType_4": 2,
          "role1_gunType_5": 3, "role1_gunType_6": 3, "tool_state_1": 3, "tool_state_2": 1,
          "tool_state_3": 2, "tool_state_5": 3}
# fire interval / magazine while weapon k is held, by the levels above
WEAPON = {1: (10, 7), 2: (7, 15), 3: (10, 10), 4: (15, 5), 5: (5, 20), 6: (5, 30)}


class Run:
    """One scripted run in a scratch folder, with a save whose captain outlives any run length."""

    def __init__(self, folder):
        self.dir = folder
        self.save = os.path.join(folder, "save")

    def path(self, name):
        return os.path.join(self.dir, name)

    def play(self, lines, frames):
        shutil.rmtree(self.save, ignore_errors=True)
        os.makedirs(self.save)
        with open(os.path.join(self.save, "squadrun.xml"), "w") as f:
            f.write("<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n")
            # a life level outside 1..3 keeps the stored life, so the captain survives the zombies' shots
            for key, value in list(LEVELS.items()) + [("hero_life_state", 0), ("life_NowRole", 100000),
                                                      ("life_TotalRole", 100000)]:
                f.write(f'    <int name="{key}" value="{value}" />\n')
            f.write("</map>\n")
        with open(self.path("script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd = [PROGRAM, "--headless", "--res", RES, "--save-dir", self.save, "--clock", CLOCK, "--device",
               "640x960", "--frames", str(frames), "--input", self.path("script.txt")]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise AssertionError(r.stderr)

    def load(self, name):
        with open(self.path(name)) as f:
            return json.load(f)

    def start(self):
        """The first line: PLAY on the main menu."""
        self.play([f"2 dump-scene {self.path('menu.json')}"], 2)
        stack = [self.load("menu.json")["root"]]
        while stack:
            n = stack.pop(0)
            if n.get("text") == "PLAY":
                return [f"5 tap {n['screen'][0]} {n['screen'][1]}"]
            stack = n.get("children", []) + stack
        raise AssertionError("no PLAY button")

    def next_pickup(self, lines, from_tick, seen, horizon=2000, every=40):
        """The first pickup not in `seen` lying on the field between `from_tick` and `from_tick + horizon`:
        (its world position and kind, the tick at which it reaches the captain's line)."""
        ticks = list(range(from_tick, from_tick + horizon, every))
        self.play(lines + [f"{t} dump-state {self.path(f's{t}.json')}" for t in ticks], ticks[-1])
        for t in ticks:
            battle = self.load(f"s{t}.json").get("battle")
            if not battle:
                continue
            for tool in battle["toolList"]:
                key = (tool["worldX"], tool["worldY"])
                if key in seen or tool["isCollected"]:
                    continue
                arrival = int(tool["worldY"] - CAPTAIN_Y) + (t - battle["frameCounter"])
                if arrival > t:
                    return key, tool["toolKind"], arrival
        return None


def collect(run, wanted):
    """Walks the captain under pickup after pickup until `wanted(collected kinds)` says stop. Returns
    the script and, per collected pickup, (kind, the tick it reached him, its world position)."""
    lines = run.start()
    seen, collected, tick = set(), [], 60
    while not wanted([c[0] for c in collected]):
        found = run.next_pickup(lines, tick, seen)
        if found is None:
            raise AssertionError(f"no pickup after tick {tick}")
        key, kind, arrival = found
        seen.add(key)
        # at speed 5 the widest walk (150 to 490) takes 68 frames
        lines.append(f"{max(tick, arrival - 95)} tap {key[0]:.1f} {CAPTAIN_Y}")
        collected.append((kind, arrival, key))
        tick = arrival + 2
    return lines, collected


class Pickups(unittest.TestCase):
    def setUp(self):
        self.run = Run(tempfile.mkdtemp(prefix="squadrun-pickups-"))

    def tearDown(self):
        shutil.rmtree(self.run.dir, ignore_errors=True)

    def test_the_first_pickups_of_a_run_take_effect(self):
        lines, collected = collect(self.run, lambda kinds: len(kinds) >= 4)
        print("collected", [c[:2] for c in collected])
        # a state dump every tick while each pickup comes down onto the captain finds the tick of the touch
        windows = [range(arrival - 85, arrival + 4) for _, arrival, _ in collected]
        dumps = [f"{t} dump-state {self.run.path(f's{t}.json')}" for w in windows for t in w]
        script = sorted(lines + dumps, key=lambda line: (int(line.split()[0]), "dump" in line))
        self.run.play(script, collected[-1][1] + 4)
        lying = lambda t: [(p["worldX"], p["worldY"]) for p in self.run.load(f"s{t}.json")["battle"]["toolList"]]
        touches = []
        for (kind, _, key), window in zip(collected, windows):
            touch = next((t for t in window if key not in lying(t)), None)
            self.assertIsNotNone(touch, f"kind {kind} at {key} was never collected")
            self.assertIn(key, lying(touch - 1))
            touches.append(touch)
        scenes = [f"{t} dump-scene {self.run.path(f'scene{t}.json')}" for t in touches]
        script = sorted(lines + scenes, key=lambda line: (int(line.split()[0]), "dump" in line))
        self.run.play(script, touches[-1])
        for (kind, _, _), t in zip(collected, touches):
            with self.subTest(kind=kind, tick=t):
                before = self.run.load(f"s{t - 1}.json")["battle"]
                after = self.run.load(f"s{t}.json")["battle"]
                self.check_effect(kind, before, after, self.run.load(f"scene{t}.json"))

    def check_effect(self, kind, before, after, scene):
        hero = after["hero"]
        names = scene_names(scene)
        if 1 <= kind <= 6:
            self.assertEqual(after["weaponType"], kind)
            self.assertEqual(after["activeToolKind"], kind)
            self.assertEqual((hero["fireInterval"], hero["magazineSize"]), WEAPON[kind])
            ring = names["toolTimer"][0]
            self.assertTrue(ring["visible"])
        elif kind == 7:
            # +3, less any projectile that lands in the same frame
            self.assertGreater(hero["life"], before["hero"]["life"])
        elif kind == 8:
            self.assertEqual(after["activeToolKind"], 8)
            self.assertEqual(after["heroSpeed"], 9)
            self.assertEqual(after["speedBoostCountdown"], 800)
        elif kind == 9:
            self.assertEqual(after["shellToolDuration"], 25)
            self.assertTrue(hero["isShellActive"])
        elif kind == 10:
            self.assertEqual(after["speedUpToolDuration"], 30)
            self.assertEqual(hero["fireRateFactor"], 0.5)
        elif kind == 11:
            self.assertEqual(len(after["helicopterList"]), len(before["helicopterList"]) + 1)
        if kind >= 7:
            flash = names["toolEffect"][-1]
            self.assertEqual(flash["screen"], [320.0, 480.0])


def scene_names(scene):
    out = {}
    stack = [scene["root"]]
    while stack:
        n = stack.pop(0)
        if n.get("name"):
            out.setdefault(n["name"], []).append(n)
        stack = n.get("children", []) + stack
    return out


if __name__ == "__main__":
    PROGRAM, RES = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 4 and sys.argv[3] == "--every-kind":
        folder = tempfile.mkdtemp(prefix="squadrun-every-kind-")
        script, got = collect(Run(folder), lambda kinds: set(range(1, 12)) <= set(kinds))
        with open(sys.argv[4], "w") as f:
            f.write("\n".join(script) + "\n")
        print("collected", got)
        shutil.rmtree(folder, ignore_errors=True)
    else:
        unittest.main(argv=[sys.argv[0], "-v"])
