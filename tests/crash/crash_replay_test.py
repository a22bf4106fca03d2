#!/usr/bin/env python3
"""A crash leaves a crash file that replays the run to the same tick: the game with a fault planted at a
tick (SQUADRUN_TEST_CRASH) plays into a battle with a finger down, crashes, says in one line where the
crash file is; `--replay` of that file gives the same state dump the tick before the fault, bit for bit,
and with the same fault planted crashes again at the same tick.

usage: crash_replay_test.py PROGRAM
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

PROGRAM = ""
CRASH_TICK = 460


def run(args, env_extra=None, **kw):
    env = dict(os.environ)
    env.pop("SQUADRUN_TEST_CRASH", None)
    env.update(env_extra or {})
    return subprocess.run([PROGRAM] + args, capture_output=True, text=True, timeout=120, env=env, **kw)


def script_lines(path):
    with open(path) as f:
        return [line for line in f if not line.startswith("#")]


class CrashFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="squadrun-crash-")
        self.state = os.path.join(self.dir, "state")
        self.env = {"XDG_STATE_HOME": self.state}

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def crash_files(self):
        return sorted(glob.glob(os.path.join(self.state, "squadrun", "crash-*.txt")))

    def play_and_crash(self, how, signum):
        # PLAY, then the captain dragged about in the battle, the finger still down at the crash.
        moves = "".join("%d move 1 %d %d\n" % (t, 320 + (t * 37) % 200 - 100, 180 + (t * 13) % 90)
                        for t in range(101, 440, 7))
        with open(self.path("run.txt"), "w") as f:
            f.write("5 tap 320 768\n100 down 1 320 200\n" + moves +
                    "%d dump-state %s\n" % (CRASH_TICK - 1, self.path("before.json")))
        save = self.path("save")
        r = run(["--headless", "--device", "640x960", "--clock", "1700000000", "--save-dir", save,
                 "--input", self.path("run.txt"), "--frames", "2000"],
                {**self.env, "SQUADRUN_TEST_CRASH": "%d%s" % (CRASH_TICK, how)})
        self.assertEqual(r.returncode, -signum, r.stderr)
        files = self.crash_files()
        self.assertEqual(len(files), 1, r.stderr)
        lines = [line for line in r.stderr.splitlines() if "crashed" in line]
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertIn("(%s) at tick %d" % (signal.Signals(signum).name, CRASH_TICK), lines[0])
        self.assertIn("the save on disk is intact", lines[0])
        self.assertIn(files[0], lines[0])
        return files[0]

    def test_the_crash_file_replays_to_the_same_state_and_the_same_crash(self):
        for how, signum in (("", signal.SIGSEGV), (":abort", signal.SIGABRT)):
            with self.subTest(signal=signal.Signals(signum).name):
                for f in self.crash_files():
                    os.remove(f)
                crash = self.play_and_crash(how, signum)
                with open(crash) as f:
                    text = f.read()
                self.assertTrue(text.startswith("# squadrun recording\n"), text[:200])
                self.assertRegex(text, r"# crash file of squadrun \d+\.\d+\.\d+\n")
                self.assertIn("--input " + self.path("run.txt"), text)
                self.assertIn("# device 640x960\n# clock 1700000000\n# save none\n", text)
                self.assertTrue(text.endswith("# crashed at tick %d (%s)\n# end %d\n" % (
                    CRASH_TICK, signal.Signals(signum).name, CRASH_TICK)), text[-200:])
                # The replay, the tick before the fault: the very same state.
                r = run(["--headless", "--replay", crash, "--frames", str(CRASH_TICK - 1),
                         "--dump-state", self.path("replayed.json")], self.env)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(self.path("before.json"), "rb") as a, open(self.path("replayed.json"), "rb") as b:
                    before, replayed = a.read(), b.read()
                self.assertIn(b'"BattleScene"', before)
                self.assertEqual(before, replayed)
                # With the fault still in the code, the replay crashes at the same tick, and its own
                # crash file holds the same input.
                r = run(["--headless", "--replay", crash], {**self.env, "SQUADRUN_TEST_CRASH": "%d%s" % (
                    CRASH_TICK, how)})
                self.assertEqual(r.returncode, -signum, r.stderr)
                self.assertIn("at tick %d" % CRASH_TICK, r.stderr)
                again = [f for f in self.crash_files() if f != crash]
                self.assertEqual(len(again), 1, self.crash_files())
                self.assertEqual(script_lines(again[0]), script_lines(crash))
                self.assertGreater(len(script_lines(crash)), 40)

    def test_a_clean_run_leaves_no_crash_file_and_an_unusable_state_folder_is_said(self):
        r = run(["--headless", "--frames", "20", "--save-dir", self.path("save")], self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.crash_files(), [])
        # A file where the state folder should be: the line says the crash file could not be written.
        with open(self.state, "w") as f:
            f.write("not a folder")
        r = run(["--headless", "--frames", "20", "--save-dir", self.path("save")],
                {**self.env, "SQUADRUN_TEST_CRASH": "10"})
        self.assertEqual(r.returncode, -signal.SIGSEGV, r.stderr)
        self.assertRegex(r.stderr, r"crashed \(SIGSEGV\) at tick 10; the save on disk is intact.*"
                                   r"could not be written: errno \d+")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1])
