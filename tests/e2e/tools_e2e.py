#!/usr/bin/env python3
"""The tuning tools in the real program: recordings and replays, the autoplay bot, upgrade profiles and
the balance report.

Usage: tools_e2e.py PATH/TO/squadrun PATH/TO/res
"""
import concurrent.futures
import filecmp
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest

PROGRAM = ""
RES = ""
HERE = os.path.dirname(os.path.abspath(__file__))
RICH = os.path.join(HERE, "..", "fixtures", "saves", "rich.xml")


def run(args, timeout=300, check=True):
    r = subprocess.run([PROGRAM, "--res", RES] + args, capture_output=True, text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise AssertionError("%s exited %d: %s" % (args, r.returncode, r.stderr))
    return r


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="squadrun-tools-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def save_dir(self, name, save=None):
        folder = self.path(name)
        os.makedirs(folder)
        if save:
            shutil.copy(save, os.path.join(folder, "squadrun.xml"))
        return folder

    def state(self, name):
        with open(self.path(name)) as f:
            return json.load(f)


class Recording(Scratch):
    def test_a_recorded_run_replays_to_the_same_state(self):
        # (device, starting save, clock): a first run and a rich save on another shape.
        for device, save, clock in (("640x960", None, "1700000000"), ("720x1280", RICH, "1700004242")):
            with self.subTest(device=device):
                rec = self.path("rec-%s.txt" % device)
                run(["--headless", "--autoplay", "--frames", "2500", "--device", device, "--clock", clock,
                     "--save-dir", self.save_dir("s-" + device, save), "--record", rec, "--dump-state",
                     self.path("recorded.json")])
                with open(rec) as f:
                    head = f.read().splitlines()[:6]
                self.assertEqual(head[0], "# squadrun recording")
                self.assertIn("# device " + device, head)
                self.assertIn("# clock " + clock, head)
                run(["--headless", "--replay", rec, "--dump-state", self.path("replayed.json")])
                self.assertEqual(self.state("recorded.json"), self.state("replayed.json"))
                # The same game through --input, with the header's values set by hand.
                run(["--headless", "--input", rec, "--frames", "2500", "--device", device, "--clock", clock,
                     "--save-dir", self.save_dir("by-hand-" + device, save), "--dump-state",
                     self.path("by-hand.json")])
                self.assertEqual(self.state("recorded.json"), self.state("by-hand.json"))

    def test_a_replay_leaves_no_folder_and_refuses_what_it_cannot_play(self):
        script = self.path("plain.txt")
        with open(script, "w") as f:
            f.write("10 tap 320 768\n")
        r = run(["--headless", "--replay", script], check=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn(script + ":1:", r.stderr)
        rec = self.path("rec.txt")
        run(["--headless", "--frames", "50", "--save-dir", self.save_dir("s"), "--record", rec])
        for extra in (["--clock", "5"], ["--save-dir", self.path("x")], ["--input", script], ["--autoplay"]):
            with self.subTest(extra=extra):
                r = run(["--headless", "--replay", rec] + extra, check=False)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("--replay: cannot be combined", r.stderr)


class Bot(Scratch):
    def test_the_bot_repeats_itself_and_leaves_a_battle_only_through_retry(self):
        dumps = []
        for i in range(2):
            log = self.path("frames-%d.csv" % i)
            r = run(["--headless", "--autoplay", "--frames", "9000", "--clock", "1700000100", "--save-dir",
                     self.save_dir("s%d" % i), "--frame-log", log, "--dump-state", self.path("end-%d.json" % i)])
            dumps.append(self.state("end-%d.json" % i))
            summary = [l for l in r.stdout.splitlines() if l.startswith("autoplay:")][0]
            with open(log) as f:
                screens = [line.split(",")[1] for line in f.read().splitlines()[1:]]
            first = screens.index("BattleScene")
            self.assertFalse({"FirstPage", "UpgradePage"} & set(screens[first:]), summary)
            self.assertIn("RETRY", summary)
            taps = summary.split("taps:")[1].split()
            named = {" ".join(taps[k:k + 1]) for k in range(0, len(taps))}
            for word in ("QUIT", "RESUME", "UPGRADE", "BACK", "CLOSE", "EXIT"):
                self.assertNotIn(word, named, summary)
        self.assertEqual(dumps[0], dumps[1])

    def test_the_bot_outlives_a_captain_who_stands_still(self):
        clocks = [1700000000 + 977 * k for k in range(50)]
        play = self.path("play.txt")
        with open(play, "w") as f:
            f.write("10 tap 320 768\n")  # PLAY, then the captain is never touched

        def frames(args):
            clock, bot = args
            tag = "%s-%d" % ("bot" if bot else "still", clock)
            report = self.path(tag + ".json")
            how = ["--autoplay"] if bot else ["--input", play]
            run(["--headless", "--frames", "40000", "--clock", str(clock), "--save-dir", self.save_dir(tag),
                 "--run-report", report] + how)
            with open(report) as f:
                return json.load(f)["frames"]

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            still = list(pool.map(frames, [(c, False) for c in clocks]))
            bot = list(pool.map(frames, [(c, True) for c in clocks]))
        print("\nstanding still: mean %.0f frames (median %.0f, %d..%d); the bot: mean %.0f (median %.0f, "
              "%d..%d); ratio %.2f" % (statistics.mean(still), statistics.median(still), min(still), max(still),
                                       statistics.mean(bot), statistics.median(bot), min(bot), max(bot),
                                       statistics.mean(bot) / statistics.mean(still)))
        self.assertGreaterEqual(statistics.mean(bot), 2 * statistics.mean(still))


class Profiles(Scratch):
    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def test_bad_lines_are_named_by_file_and_line(self):
        cases = [
            ("role1_gunType_9 = 2\n", 1, "unknown upgrade"),
            ("# fine\n\nhero_life_state = 4\n", 3, "must be 1, 2 or 3"),
            ("tool_state_1 2\ntool_state_1 3\n", 2, "set twice"),
            ("all\n", 1, "expected 'KEY = LEVEL'"),
            ("hero_speed_state = 2 3\n", 1, "must be 1, 2 or 3"),
        ]
        for text, line, what in cases:
            with self.subTest(text=text):
                profile = self.write("bad.txt", text)
                for args in (["--headless", "--frames", "1", "--save-from", profile],
                             ["--balance", "1", "--out", self.path("out"), "--profile", profile]):
                    r = run(args, check=False)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn("%s:%d: %s" % (profile, line, what), r.stderr)

    def test_a_profile_starts_the_game_with_its_levels_and_never_over_a_save(self):
        profile = self.write("guns.txt", "# the guns at their best\nall = 2\nrole1_gunType_1 = 3  # first gun\n"
                                         "role1_gunType_6 1\n")
        run(["--headless", "--frames", "1", "--save-from", profile, "--dump-state", self.path("a.json")])
        save = self.state("a.json")["save"]
        self.assertEqual((save["role1_gunType_1"], save["role1_gunType_6"], save["hero_skill_state"]), (3, 1, 2))
        self.assertEqual(save["money"], 0)
        folder = self.save_dir("player", RICH)
        r = run(["--headless", "--frames", "1", "--save-from", profile, "--save-dir", folder], check=False)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(filecmp.cmp(RICH, os.path.join(folder, "squadrun.xml"), shallow=False))


class BalanceReport(Scratch):
    def test_a_small_report_is_whole_and_repeats_byte_for_byte(self):
        profile = self.path("designer.txt")
        with open(profile, "w") as f:
            f.write("all = 1\nhero_life_state = 3\n")
        outs = []
        for i in range(2):
            out = self.path("out%d" % i)
            r = run(["--balance", "2", "--frames", "800", "--jobs", "4", "--out", out, "--profile", profile],
                    timeout=120)
            outs.append(out)
        names = sorted(os.listdir(outs[0]))
        for name in ("runs.csv", "summary.csv", "report.html", "distance.png", "coins.png", "survival.png",
                     "coins_per_minute.png", "progression.png"):
            self.assertIn(name, names)
        self.assertEqual(names, sorted(os.listdir(outs[1])))
        for name in names:
            self.assertTrue(filecmp.cmp(os.path.join(outs[0], name), os.path.join(outs[1], name), shallow=False),
                            name)
        with open(os.path.join(outs[0], "runs.csv")) as f:
            rows = f.read().splitlines()
        self.assertEqual(len(rows), 1 + 2 * 6)
        self.assertEqual({r.split(",")[0] for r in rows[1:]},
                         {"all-1", "all-2", "all-3", "guns-3", "captain-3", "designer"})
        with open(os.path.join(outs[0], "report.html")) as f:
            html = f.read()
        for chart in ("distance.png", "survival.png", "progression.png"):
            self.assertIn(chart, html)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    PROGRAM, RES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
