#!/usr/bin/env python3
"""The screens outside the battle, through the real program: input scripts tap every button, and the
state and scene dumps and the save file say what happened.

Usage: run_menus_e2e.py PATH/TO/squadrun PATH/TO/res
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
WIPE = 45  # ticks to wait out a 1.0 s screen transition (40 ticks) with a margin

SAVE_HEADER = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"


def save_xml(ints):
    body = "".join(f'    <int name="{k}" value="{v}" />\n' for k, v in ints.items())
    return SAVE_HEADER + body + "</map>\n"


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


class Script:
    """An input script built tick by tick; taps are lifted at the next tick."""

    def __init__(self, directory):
        self.dir = directory
        self.tick = 2
        self.lines = []

    def tap(self, xy, wait=3):
        self.lines.append(f"{self.tick} tap {xy[0]} {xy[1]}")
        self.tick += wait
        return self

    def wait(self, ticks):
        self.tick += ticks
        return self

    def state(self, name):
        self.lines.append(f"{self.tick} dump-state {os.path.join(self.dir, name)}")
        return self

    def scene(self, name):
        self.lines.append(f"{self.tick} dump-scene {os.path.join(self.dir, name)}")
        return self

    def write(self):
        path = os.path.join(self.dir, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        return path


class Menus(unittest.TestCase):
    layout = {}

    @classmethod
    def setUpClass(cls):
        # One run to read where the buttons are: the menu, the shop and the achievements page.
        d = tempfile.mkdtemp(prefix="squadrun-menus-layout-")
        try:
            s = Script(d).scene("menu.json").tap((320, 576)).scene("page.json")
            s.tap((448, 100)).tap((320, 672)).wait(WIPE).scene("shop.json")
            subprocess.run([PROGRAM, "--headless", "--frames", str(s.tick + 1), "--res", RES,
                            "--save-dir", os.path.join(d, "save"), "--input", s.write()],
                           check=True, capture_output=True, timeout=120)
            for name in ("menu", "page", "shop"):
                with open(os.path.join(d, name + ".json")) as f:
                    for node in walk(json.load(f)["root"]):
                        key = node.get("text") if node["type"] == "Button" and node.get("text") else node["name"]
                        if key:
                            cls.layout[(name, key)] = tuple(node["screen"])
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="squadrun-menus-e2e-")
        self.save = os.path.join(self.dir, "save")
        os.makedirs(self.save)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def at(self, screen, key):
        return self.layout[(screen, key)]

    def store(self, ints):
        with open(os.path.join(self.save, "squadrun.xml"), "w") as f:
            f.write(save_xml(ints))

    def run_script(self, script, extra=()):
        r = subprocess.run([PROGRAM, "--headless", "--frames", str(script.tick + 1), "--res", RES,
                            "--save-dir", self.save, "--input", script.write(), *extra],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def load(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return json.load(f)

    def nodes(self, name):
        return {n["name"]: n for n in walk(self.load(name)["root"]) if n["name"]}

    def script(self):
        return Script(self.dir)

    def shop(self, script):
        return script.tap(self.at("menu", "UPGRADE")).wait(WIPE)

    def test_a_phone_written_save_is_read_and_its_other_entries_survive(self):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "phone_save.xml")
        shutil.copy(fixture, os.path.join(self.save, "squadrun.xml"))
        s = self.script().scene("menu.json")
        self.shop(s).state("shop.json").tap(self.at("shop", "BACK")).state("back.json")
        self.run_script(s)
        self.assertEqual(self.nodes("menu.json")["coinLabel"]["text"], "4321")
        shop = self.load("shop.json")["save"]
        self.assertEqual((shop["money"], shop["playTime"], shop["isPlayEffect"]), (4321, 11, False))
        self.assertEqual(self.load("back.json")["save"]["playTime"], 12)
        with open(os.path.join(self.save, "squadrun.xml")) as f:
            stored = f.read()
        for kept in ('<long name="adLastShown" value="1734912000123" />', '<float name="musicVolume" value="0.8" />',
                     '<string name="installSource">store &amp; &quot;promo&quot;</string>',
                     '<string>tip_strike</string>', '<int name="playTime" value="12" />'):
            self.assertIn(kept, stored)

    def test_a_relative_res_folder_finds_the_pictures(self):
        parent, name = os.path.split(os.path.abspath(RES))
        r = subprocess.run([PROGRAM, "--headless", "--frames", "2", "--res", name, "--save-dir", self.save,
                            "--dump-scene", os.path.join(self.dir, "menu.json")],
                           capture_output=True, text=True, timeout=120, cwd=parent)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("cannot", r.stderr)
        self.assertGreater(self.nodes("menu.json")["coinPanel"]["size"][0], 0)

    def test_exit_ends_the_program_with_status_0(self):
        s = self.script().state("before.json").tap(self.at("menu", "EXIT"))
        r = subprocess.run([PROGRAM, "--headless", "--frames", "100000", "--res", RES, "--save-dir", self.save,
                            "--input", s.write(), "--dump-state", os.path.join(self.dir, "end.json")],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        end = self.load("end.json")
        self.assertEqual(end["frame"], 3)  # the loop ended in the tick the finger lifted
        self.assertEqual(end["audio"]["musicPlaying"], False)

    def test_play_and_upgrade_wipe_to_their_screens(self):
        for button, screen in (("PLAY", "BattleScene"), ("UPGRADE", "UpgradePage")):
            with self.subTest(button=button):
                s = self.script().state("menu.json").tap(self.at("menu", button), wait=1).state("wipe.json")
                s.wait(WIPE).state("after.json")
                self.run_script(s)
                self.assertEqual(self.load("menu.json")["screen"], "FirstPage")
                self.assertEqual(self.load("wipe.json")["screen"], screen)
                self.assertEqual(self.load("after.json")["screen"], screen)

    def test_upgrade_then_back_counts_a_visit(self):
        s = self.shop(self.script()).state("shop.json").tap(self.at("shop", "BACK"), wait=1).state("back.json")
        s.wait(WIPE).state("menu.json")
        self.run_script(s)
        shop = self.load("shop.json")
        self.assertEqual(shop["screen"], "UpgradePage")
        self.assertEqual(shop["audio"]["musicPlaying"], False)
        self.assertEqual(shop["bridge"], {"loadAdChaping": 1})
        back = self.load("back.json")
        self.assertEqual(back["save"]["playTime"], 1)
        self.assertEqual(back["bridge"], {"loadAdChaping": 1, "showAdsShopJni": 1})
        self.assertEqual(self.load("menu.json")["screen"], "FirstPage")

    def test_advertisement_cadence_for_play_times_0_to_7(self):
        for play_time in range(8):
            with self.subTest(playTime=play_time):
                self.store({"playTime": play_time})
                s = self.shop(self.script()).state("shop.json").tap(self.at("shop", "BACK")).state("back.json")
                self.run_script(s)
                ad = play_time % 3 == 0
                self.assertEqual(self.load("shop.json")["bridge"], {"loadAdChaping": 1} if ad else {})
                back = self.load("back.json")
                self.assertEqual(back["save"]["playTime"], play_time + 1)
                self.assertEqual(back["bridge"], {"loadAdChaping": 1, "showAdsShopJni": 1} if ad else {})

    def test_purchase_table(self):
        cases = [  # level, coins -> level, coins, price shown, level shown
            (1, 500, 2, 0, "$  1000", "LEVEL  2"),
            (1, 499, 1, 499, "$  500", "LEVEL  1"),
            (2, 1000, 3, 0, "$  1500", "LEVEL  3"),
            (3, 5000, 3, 5000, "$  1500", "LEVEL  3"),
        ]
        for level, coins, level_after, coins_after, price, shown in cases:
            with self.subTest(level=level, coins=coins):
                self.store({"money": coins, "role1_gunType_1": level})
                s = self.shop(self.script()).tap(self.at("shop", "rowButtons[0]")).state("s.json").scene("d.json")
                self.run_script(s)
                save = self.load("s.json")["save"]
                self.assertEqual((save["role1_gunType_1"], save["money"]), (level_after, coins_after))
                nodes = self.nodes("d.json")
                self.assertEqual(nodes["rowPriceLabels[0]"]["text"], price)
                self.assertEqual(nodes["rowLevelLabels[0]"]["text"], shown)
                self.assertEqual(nodes["coinLabel"]["text"], str(coins_after))
                with open(os.path.join(self.save, "squadrun.xml")) as f:
                    stored = f.read()
                self.assertIn(f'<int name="money" value="{coins_after}" />', stored)

    def test_purchases_are_kept_across_runs_and_shown_on_the_menu(self):
        self.store({"money": 1600})
        s = self.shop(self.script()).tap(self.at("shop", "tabButtons[3]")).tap(self.at("shop", "rowButtons[4]"))
        s.tap(self.at("shop", "BACK")).wait(WIPE).scene("menu.json")
        self.run_script(s)
        self.assertEqual(self.nodes("menu.json")["coinLabel"]["text"], "1100")
        s = self.shop(self.script()).tap(self.at("shop", "tabButtons[3]")).scene("shop.json").state("state.json")
        self.run_script(s)
        self.assertEqual(self.nodes("shop.json")["rowLevelLabels[4]"]["text"], "LEVEL  2")
        self.assertEqual(self.load("state.json")["save"]["hero_coin_value_state"], 2)

    def test_tabs_switch_their_rows(self):
        s = self.shop(self.script()).scene("t1.json")
        for tab in (2, 3, 4, 1):
            s.tap(self.at("shop", f"tabButtons[{tab - 1}]")).scene(f"t{tab}b.json")
        self.run_script(s)
        first_texts = {
            "t1.json": "Increase suncha\u2018s power and fire rate!",
            "t2b.json": "Increase medical effect",
            "t3b.json": "Survival power and life",
            "t4b.json": "Captain life",
            "t1b.json": "Increase suncha\u2018s power and fire rate!",
        }
        for name, text in first_texts.items():
            with self.subTest(dump=name):
                nodes = self.nodes(name)
                self.assertEqual(nodes["rowDescLabels[0]"]["text"], text)
                six = name.startswith("t1")
                self.assertEqual("rowBanners[5]" in nodes, six)
        backs = [n for n in walk(self.load("t1b.json")["root"]) if n.get("text") == "BACK"]
        self.assertEqual(len(backs), 5)  # one per build

    def test_achievements_page_opens_closes_and_opens_again(self):
        s = self.script().tap(self.at("menu", "ACHIEVEMENT")).scene("open1.json")
        s.tap(self.at("menu", "PLAY")).tap(self.at("menu", "ACHIEVEMENT")).wait(2).state("under.json")
        s.tap(self.at("page", "CLOSE")).scene("closed.json").tap(self.at("menu", "ACHIEVEMENT")).scene("open2.json")
        self.run_script(s)
        open1 = self.nodes("open1.json")
        icons = [open1[f"achievementIcons[{i}]"]["screen"] for i in range(23)]
        self.assertEqual(self.load("under.json")["screen"], "FirstPage")  # PLAY under the page did nothing
        self.assertNotIn("achievementPage", self.nodes("closed.json"))
        open2_root = self.load("open2.json")["root"]
        self.assertEqual(sum(1 for n in walk(open2_root) if n["name"] == "achievementPage"), 1)
        open2 = self.nodes("open2.json")
        self.assertEqual([open2[f"achievementIcons[{i}]"]["screen"] for i in range(23)], icons)


if __name__ == "__main__":
    PROGRAM, RES = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], "-v"])
