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

import e2e_common

PROGRAM = ""
RES = ""
CLOCK = "1700000000"
BATTLE = 48  # a tick at which the battle started by a tap on tick 5 runs (after the 1 s wipe)


class PauseAndEnd(e2e_common.ScratchTest):
    prefix = "squadrun-hits-"

    def setUp(self):
        super().setUp()
        self.save = os.path.join(self.dir, "save")
        self.saved_before = None  # the save file each run starts from; None: a first start

    def run_script(self, lines, frames, device="640x960"):
        # Every run replays from the same save, so what a replay saved does not leak into the next.
        shutil.rmtree(self.save, ignore_errors=True)
        if self.saved_before is not None:
            os.makedirs(self.save)
            with open(os.path.join(self.save, "squadrun.xml"), "w") as f:
                f.write(self.saved_before)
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

    def dumps_every(self, first, last, step, prefix):
        return [f"{t} dump-state {self.path(f'{prefix}-{t}.json')}" for t in range(first, last + 1, step)]

    def run_until_the_end(self, lines, first, device="640x960", limit=20000, step=100):
        """Replays `lines`, then lets the captain stand still from tick `first` until the results panel
        shows. Returns (the tick of his fall, the battle part of that tick's dump)."""
        self.run_script(lines + self.dumps_every(first, first + limit, step, "probe"), first + limit, device)
        coarse = next((t for t in range(first, first + limit + 1, step)
                       if (self.load(f"probe-{t}.json").get("battle") or {}).get("isRunEnded")), None)
        if coarse is None:
            self.fail(f"the captain was still standing at tick {first + limit}")
        start = max(first, coarse - step + 1)
        self.run_script(lines + self.dumps_every(start, coarse, 1, "fine"), coarse, device)
        fall = next(t for t in range(start, coarse + 1) if self.load(f"fine-{t}.json")["battle"]["isRunEnded"])
        return fall, self.load(f"fine-{fall}.json")["battle"]

    def press(self, lines, tick, name, device="640x960"):
        """`lines` plus a tap, on `tick`, on the node called `name` as it stands then."""
        at = self.where(lines, tick, name, device)
        return lines + [f"{tick} tap {at[0]} {at[1]}"]

    def test_a_captain_standing_still_falls_and_the_results_count_up_to_the_battle_counters(self):
        lines = self.start()
        fall, at_fall = self.run_until_the_end(lines, BATTLE)
        self.assertEqual(at_fall["hero"]["life"], 0)
        self.assertEqual(at_fall["endUi"]["mode"], "results")
        counters = [at_fall[k] for k in ("coinsCollected", "starsCollected", "runDistance", "zombiesKilled",
                                         "survivorsGathered", "largestSquad")]
        self.assertEqual(at_fall["endUi"]["targetTotals"], counters)
        self.assertEqual(at_fall["runDistance"], at_fall["frameCounter"])
        self.assertEqual(at_fall["endUi"]["shownTotals"], [0] * 6, "set before the overlay's first frame")

        self.run_script(lines + self.dumps_every(fall, fall + 400, 1, "count"), fall + 400)
        shown = [self.load(f"count-{t}.json")["battle"]["endUi"]["shownTotals"] for t in range(fall, fall + 401)]
        for before, after in zip(shown, shown[1:]):
            for row in range(6):
                self.assertLessEqual(before[row], after[row], "the rows only count up")
                if after[row] > before[row] and row > 0:
                    self.assertEqual(after[row - 1], counters[row - 1], "a row moves once the row above is complete")
        self.assertEqual(shown[-1], counters, "the count-up ends on the battle's counters")
        # Standing still, the captain met no survivor: both survivor rows read 0 on the panel.
        self.assertEqual(counters[4:], [0, 0])
        scene_at = fall + 400
        self.run_script(lines + [f"{scene_at} dump-scene {self.path('count-scene.json')}"], scene_at)
        scene = self.load("count-scene.json")
        for row in (4, 5):
            self.assertEqual(self.node(scene, f"valueLabels[{row}]")["text"], "0")
        last = self.load(f"count-{fall + 400}.json")["battle"]
        self.assertEqual(last["frameCounter"], at_fall["frameCounter"], "the loop stays stopped")

    def test_pause_after_the_end_does_nothing(self):
        lines = self.start()
        end, _ = self.run_until_the_end(lines, BATTLE)
        lines = self.press(lines, end + 2, "pauseButton")
        lines += [f"{end + 4} key back", f"{end + 6} dump-state {self.path('after.json')}",
                  f"{end + 6} dump-scene {self.path('after-scene.json')}"]
        self.run_script(lines, end + 6)
        self.assertEqual(self.load("after.json")["battle"]["endUi"]["mode"], "results")
        battle = self.node(self.load("after-scene.json"), "BattleScene")
        self.assertEqual(sum(1 for c in battle["children"] if c.get("type") == "EndUiScene"), 1)

    def test_retry_from_play_time_zero_then_three_more_runs_shows_the_advertisement_first_and_fourth(self):
        lines = self.start()
        first = BATTLE
        for run in range(4):
            end, battle = self.run_until_the_end(lines, first)
            lines = self.press(lines, end + 2, "retryButton")
            lines += [f"{end + 3} dump-state {self.path(f'retry-{run}.json')}"]
            first = end + 3 + 45  # past the wipe into the new battle
            self.run_script(lines + [f"{first} dump-state {self.path(f'new-{run}.json')}"], first)
            after = self.load(f"retry-{run}.json")
            self.assertEqual(after["save"]["playTime"], run + 1)
            self.assertEqual(after["bridge"].get("showAdGame", 0), 1 if run < 3 else 2, f"run {run}")
            self.assertEqual(self.load(f"new-{run}.json")["screen"], "BattleScene")
            self.assertLess(self.load(f"new-{run}.json")["battle"]["frameCounter"], 60, "a new run")

    def test_upgrade_leads_into_the_shop_showing_the_new_coins(self):
        lines = self.start()
        end, battle = self.run_until_the_end(lines, BATTLE)
        lines = self.press(lines, end + 2, "upgradeButton")
        lines += [f"{end + 3} dump-state {self.path('leaving.json')}",
                  f"{end + 50} dump-state {self.path('shop.json')}", f"{end + 50} dump-scene {self.path('shop-scene.json')}"]
        self.run_script(lines, end + 50)
        leaving, shop = self.load("leaving.json"), self.load("shop.json")
        self.assertEqual(leaving["save"]["money"], battle["coinsCollected"])
        self.assertEqual(leaving["save"]["starNumber"], battle["starsCollected"])
        self.assertEqual(leaving["save"]["playTime"], 1)
        self.assertEqual(leaving["bridge"].get("showAdGame", 0), 1)
        self.assertFalse(leaving["audio"]["musicPlaying"])
        self.assertEqual(shop["screen"], "UpgradePage")
        coins = self.node(self.load("shop-scene.json"), "coinLabel")
        self.assertEqual(coins["text"], str(battle["coinsCollected"]))

    def test_screenshots_of_the_counting_results_panel(self):
        for device in ("640x960", "720x1280"):
            with self.subTest(device=device):
                lines = self.start(device)
                end, _ = self.run_until_the_end(lines, BATTLE, device)
                shot = self.path(f"results-{device}.png")
                # Ten frames into the count-up: the distance row is still climbing.
                self.run_script(lines + [f"{end + 10} screenshot {shot}"], end + 10, device)
                self.assertTrue(os.path.getsize(shot) > 0)
                keep = os.environ.get("SQUADRUN_SHOTS")
                if keep:
                    shutil.copy(shot, keep)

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
        self.saved_before = ("<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
                             '    <int name="money" value="30" />\n    <int name="starNumber" value="7" />\n'
                             '    <int name="playTime" value="2" />\n</map>\n')
        # By tick 1000 the captain, standing still, has picked up what the field dropped onto him.
        pause = 1000
        lines = self.start() + [f"{pause} key back"]
        quit_at = self.where(lines, pause + 2, "quitButton")
        lines += [f"{pause + 300} dump-state {self.path('before.json')}", f"{pause + 302} tap {quit_at[0]} {quit_at[1]}",
                  f"{pause + 304} dump-state {self.path('leaving.json')}", f"{pause + 350} dump-state {self.path('menu.json')}"]
        self.run_script(lines, pause + 350)
        before = self.load("before.json")["battle"]
        self.assertFalse(before["isRunEnded"])
        self.assertGreater(before["coinsCollected"] + before["starsCollected"], 0, "something to credit")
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
    PROGRAM, RES = e2e_common.program_and_res(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"])
