#!/usr/bin/env python3
"""The save against the program's own flags: outputs that would land on the save folder's files, the
profile's save and the folder's lock, inputs of any size and kind, the helpers' temporary folders and the
per-user folders.

Usage: save_e2e.py PATH/TO/squadrun PATH/TO/res (the balance report's cases take squadrun-lab beside it)
"""
import fcntl
import filecmp
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = ""
LAB = ""
RES = ""
HERE = os.path.dirname(os.path.abspath(__file__))
RICH = os.path.join(HERE, "..", "fixtures", "saves", "rich.xml")


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="squadrun-save-e2e-")
        # The program's own temporary folders go here, where the test can see them.
        self.tmp = self.path("tmp")
        os.makedirs(self.tmp)
        self.home = self.path("home")
        os.makedirs(self.home)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def env(self, **changes):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "XDG_STATE_HOME")}
        env.update({"TMPDIR": self.tmp, "HOME": self.home})
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def run_program(self, args, env=None, timeout=120, res=True, program=None):
        cmd = [program or PROGRAM] + (["--res", RES] if res else []) + args
        return subprocess.run(cmd, capture_output=True, timeout=timeout, env=env or self.env())

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def save_folder(self, name="save"):
        folder = self.path(name)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(RICH, os.path.join(folder, "squadrun.xml"))
        with open(os.path.join(folder, "window.ini"), "w") as f:
            f.write("x=10\ny=10\nwidth=400\nheight=600\nmaximized=0\n")
        return folder

    def listing(self, folder):
        """Every name in the folder with its bytes (links as their targets' names)."""
        out = {}
        for name in sorted(os.listdir(folder)):
            p = os.path.join(folder, name)
            if os.path.islink(p):
                out[name] = "-> " + os.readlink(p)
            elif os.path.isfile(p):
                with open(p, "rb") as f:
                    out[name] = f.read()
            else:
                out[name] = "folder"
        return out


class OutputsNeverLandOnTheSave(Scratch):
    def test_every_output_flag_and_script_line_refuses_the_save_folders_own_files(self):
        folder = self.save_folder()
        os.symlink(os.path.join(folder, "squadrun.xml"), self.path("link-to-save"))
        os.link(os.path.join(folder, "squadrun.xml"), self.path("hard-link-to-save"))
        os.symlink(folder, self.path("alias"))  # the folder by another name
        targets = [
            (os.path.join(folder, "squadrun.xml"), "the save"),
            (os.path.join(folder, "squadrun.xml.tmp-1-2"), "the save"),
            (os.path.join(folder, "squadrun.xml.corrupt-20270101"), "the save"),
            (os.path.join(folder, "squadrun.lock"), "lock file"),
            (os.path.join(folder, "window.ini"), "window's settings"),
            (os.path.join(folder, "..", "save", "squadrun.xml"), "the save"),
            (self.path("alias", "squadrun.xml"), "the save"),
            (self.path("link-to-save"), "the save"),
            (self.path("hard-link-to-save"), "the save"),
        ]
        flags = ["--dump-state", "--dump-scene", "--screenshot", "--frame-log", "--audio-out", "--record",
                 "--run-report"]
        before = self.listing(folder)
        for target, what in targets:
            for flag in flags:
                with self.subTest(flag=flag, target=target):
                    r = self.run_program(["--headless", "--frames", "5", "--save-dir", folder, flag, target])
                    self.assertEqual(r.returncode, 2, r.stderr)
                    err = r.stderr.decode()
                    self.assertIn(flag + ": refused", err)
                    self.assertIn(what, err)
                    self.assertEqual(len(err.splitlines()), 1, err)
            for command in ("dump-state", "dump-scene", "screenshot"):
                with self.subTest(command=command, target=target):
                    script = self.write("script.txt", "# a line\n3 %s %s\n" % (command, target))
                    r = self.run_program(["--headless", "--frames", "5", "--save-dir", folder, "--input", script])
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn("script.txt:2: %s: refused" % command, r.stderr.decode())
        self.assertEqual(self.listing(folder), before, "a refused run wrote into the save folder")
        with open(RICH, "rb") as f:
            self.assertEqual(os.path.realpath(self.path("link-to-save")), os.path.join(folder, "squadrun.xml"))
            self.assertEqual(before["squadrun.xml"], f.read())

    def test_the_players_own_folder_is_guarded_whatever_folder_the_run_uses(self):
        player = os.path.join(self.home, ".local", "share", "squadrun")
        self.save_folder(player)
        rec = self.path("rec.txt")
        r = self.run_program(["--headless", "--frames", "20", "--save-dir", self.path("other"), "--record", rec])
        self.assertEqual(r.returncode, 0, r.stderr)
        target = os.path.join(player, "squadrun.xml")
        for args in (["--replay", rec], ["--save-from", self.write("p.txt", "all = 2\n")],
                     ["--save-dir", self.path("other")]):
            with self.subTest(args=args[0]):
                r = self.run_program(["--headless"] + args + ["--dump-state", target])
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertTrue(filecmp.cmp(RICH, target, shallow=False))

    def test_an_output_beside_the_save_is_written(self):
        folder = self.save_folder()
        r = self.run_program(["--headless", "--frames", "5", "--save-dir", folder, "--dump-state",
                              os.path.join(folder, "state.json")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(folder, "state.json")))

    def test_a_whole_file_output_replaces_a_planted_link_and_leaves_its_target(self):
        precious = self.write("precious.txt", "keep me\n")
        flags = {"--dump-state": "state.json", "--dump-scene": "scene.json", "--screenshot": "end.png",
                 "--run-report": "report.json"}
        for flag, name in flags.items():
            with self.subTest(flag=flag):
                out = self.path(name)
                os.symlink(precious, out)
                r = self.run_program(["--headless", "--frames", "5", "--save-dir", self.path("s"), flag, out])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertFalse(os.path.islink(out))
                self.assertGreater(os.path.getsize(out), 0)
                with open(precious) as f:
                    self.assertEqual(f.read(), "keep me\n")
                self.assertEqual(glob.glob(out + ".tmp-*"), [])


class TheProfilesSave(Scratch):
    def test_nothing_is_written_when_the_command_line_or_an_input_is_refused(self):
        profile = self.write("p.txt", "all = 3\n")
        bad_script = self.write("bad.txt", "1 warp\n")
        for extra in (["--frames", "-1"], ["--input", bad_script], ["--device", "1x9"],
                      ["--dump-state", self.path("fresh", "squadrun.xml")]):
            with self.subTest(extra=extra):
                folder = self.path("fresh")
                r = self.run_program(["--headless", "--frames", "5", "--save-from", profile, "--save-dir", folder]
                                     + extra)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertFalse(os.path.exists(folder), "a refused run left a save folder behind")

    def test_the_profile_waits_for_the_folders_lock_and_never_writes_under_a_running_game(self):
        folder = self.path("shared")
        game = subprocess.Popen([PROGRAM, "--res", RES, "--headless", "--frames", "100000000", "--save-dir", folder],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env())
        try:
            lock = os.path.join(folder, "squadrun.lock")
            deadline = time.time() + 30
            while True:
                self.assertLess(time.time(), deadline, "the first game never took the lock")
                if os.path.exists(lock):
                    with open(lock) as f:
                        try:
                            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                            fcntl.flock(f, fcntl.LOCK_UN)
                        except BlockingIOError:
                            break
                time.sleep(0.02)
            r = self.run_program(["--headless", "--frames", "5", "--save-from", self.write("p.txt", "all = 3\n"),
                                  "--save-dir", folder])
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn("another game is using the save folder", r.stderr.decode())
            self.assertFalse(os.path.exists(os.path.join(folder, "squadrun.xml")))
        finally:
            game.kill()
            game.wait()


class EveryInputIsBounded(Scratch):
    def test_an_input_that_is_no_regular_file_or_too_large_is_a_usage_error_in_one_line(self):
        os.mkfifo(self.path("fifo"))
        os.makedirs(self.path("folder"))
        with open(self.path("huge.txt"), "wb") as f:
            f.truncate(101 << 20)  # sparse: past the scripts' limit without the disk space
        with open(self.path("big-profile.txt"), "wb") as f:
            f.truncate((1 << 20) + 1)
        cases = [
            ("/dev/zero", "not a regular file"),
            (self.path("fifo"), "not a regular file"),
            (self.path("folder"), "is a folder"),
            (self.path("huge.txt"), "is larger than"),
        ]
        for flag in ("--input", "--replay", "--save-from"):
            for source, message in cases + ([(self.path("big-profile.txt"), "is larger than")]
                                            if flag == "--save-from" else []):
                with self.subTest(flag=flag, source=source):
                    r = self.run_program(["--headless", "--frames", "5", flag, source], timeout=30)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    err = r.stderr.decode()
                    self.assertIn(message, err)
                    self.assertEqual(len(err.splitlines()), 1, err)

    def test_a_byte_order_mark_is_accepted_and_bad_bytes_are_shown_escaped(self):
        profile = self.path("bom-profile.txt")
        with open(profile, "wb") as f:
            f.write(b"\xef\xbb\xbfall = 2\n")
        script = self.path("bom-script.txt")
        with open(script, "wb") as f:
            f.write(b"\xef\xbb\xbf3 dump-state " + self.path("state.json").encode() + b"\n")
        r = self.run_program(["--headless", "--frames", "5", "--save-from", profile, "--input", script])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(self.path("state.json")))
        bad = self.path("bad.txt")
        with open(bad, "wb") as f:
            f.write(b"3 tap \x1b[2J\xff 5\n")
        r = self.run_program(["--headless", "--frames", "5", "--input", bad])
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"'\\x1b[2J\\xff'", r.stderr)
        self.assertNotIn(b"\x1b", r.stderr)

    def test_memory_exhaustion_is_a_clear_message_and_exit_1(self):
        if os.environ.get("SQUADRUN_SANITIZED"):
            self.skipTest("a sanitizer's shadow memory needs more address space than any limit leaves")
        import resource
        # A script just under the limit whose commands take more memory than the address space allows.
        script = self.path("long.txt")
        with open(script, "w") as f:
            f.write("1 background\n" * (7 << 20))
        limit = 400 << 20

        def cap():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        r = subprocess.run([PROGRAM, "--res", RES, "--headless", "--frames", "1", "--input", script],
                           capture_output=True, timeout=120, env=self.env(), preexec_fn=cap)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"out of memory", r.stderr)


class TemporaryFolders(Scratch):
    def leftovers(self):
        return [n for n in os.listdir(self.tmp) if n.startswith("squadrun-")]

    def test_helpers_folders_go_at_the_end_and_on_a_signal(self):
        profile = self.write("p.txt", "all = 2\n")
        r = self.run_program(["--headless", "--frames", "5", "--save-from", profile])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.leftovers(), [])
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                game = subprocess.Popen([PROGRAM, "--res", RES, "--headless", "--frames", "100000000",
                                         "--save-from", profile], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=self.env())
                deadline = time.time() + 30
                while not any(os.path.exists(os.path.join(self.tmp, n, "squadrun.lock")) for n in self.leftovers()):
                    self.assertLess(time.time(), deadline)
                    time.sleep(0.02)
                game.send_signal(sig)
                self.assertEqual(game.wait(timeout=30), -sig)
                self.assertEqual(self.leftovers(), [])

    def test_a_killed_processs_folder_is_swept_at_the_next_start(self):
        dead = subprocess.Popen(["true"])
        dead.wait()
        stale = os.path.join(self.tmp, "squadrun-save-%d-AbC123" % dead.pid)
        os.makedirs(stale)
        self.write("tmp/squadrun-save-%d-AbC123/squadrun.xml" % dead.pid, "<map />")
        alive = os.path.join(self.tmp, "squadrun-save-%d-XyZ789" % os.getpid())
        os.makedirs(alive)
        other = os.path.join(self.tmp, "squadrun-notes")
        os.makedirs(other)
        r = self.run_program(["--headless", "--frames", "1", "--save-dir", self.path("s")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(stale))
        self.assertTrue(os.path.isdir(alive))
        self.assertTrue(os.path.isdir(other))

    def test_balance_checks_its_out_folder_first_and_marks_an_unfinished_report(self):
        # A folder that exists and takes no files, even from root.
        start = time.time()
        r = self.run_program(["--balance", "1", "--frames", "100", "--jobs", "1", "--out", "/proc/self"],
                             program=LAB)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"--out: the folder /proc/self cannot be written", r.stderr)
        self.assertNotIn(b"balance [", r.stderr)  # no run started
        self.assertLess(time.time() - start, 30)
        # A report file planted as a link to the player's save is refused before any run.
        player = os.path.join(self.home, ".local", "share", "squadrun")
        self.save_folder(player)
        os.makedirs(self.path("planted"))
        os.symlink(os.path.join(player, "squadrun.xml"), self.path("planted", "runs.csv"))
        r = self.run_program(["--balance", "1", "--frames", "100", "--out", self.path("planted")], program=LAB)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn(b"--out: refused", r.stderr)
        self.assertTrue(filecmp.cmp(RICH, os.path.join(player, "squadrun.xml"), shallow=False))
        out = self.path("out")
        report = subprocess.Popen([LAB, "--res", RES, "--balance", "50", "--frames", "12000", "--jobs", "2",
                                   "--out", out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=self.env())
        deadline = time.time() + 30
        while len(self.leftovers()) < 2:
            self.assertLess(time.time(), deadline)
            time.sleep(0.02)
        report.send_signal(signal.SIGTERM)
        self.assertEqual(report.wait(timeout=30), -signal.SIGTERM)
        self.assertEqual(self.leftovers(), [])
        self.assertTrue(os.path.isfile(os.path.join(out, "INCOMPLETE")))
        self.assertFalse(os.path.exists(os.path.join(out, "report.html")))


class ARunThatLostItsProgressSaysSo(Scratch):
    def test_too_few_file_descriptors_never_end_in_a_clean_exit(self):
        if os.environ.get("SQUADRUN_SANITIZED"):
            self.skipTest("a sanitizer's own checks need file descriptors that the limits here take away")
        import resource
        # Into the shop and out again: leaving the shop saves.
        script = self.write("shop.txt", "5 tap 320 672\n60 key back\n")
        outcomes = set()
        for limit in range(4, 34, 2):
            with self.subTest(limit=limit):
                folder = self.path("s%d" % limit)

                def cap(n=limit):
                    resource.setrlimit(resource.RLIMIT_NOFILE, (n, n))
                r = subprocess.run([PROGRAM, "--res", RES, "--headless", "--frames", "120", "--save-dir", folder,
                                    "--input", script], capture_output=True, timeout=120, env=self.env(),
                                   preexec_fn=cap)
                err = r.stderr.decode()
                if r.returncode == 0:
                    # A clean exit: every file opened and the save written.
                    self.assertNotIn("cannot open", err)
                    self.assertNotIn("could not save", err)
                    self.assertTrue(os.path.isfile(os.path.join(folder, "squadrun.xml")))
                    outcomes.add("clean")
                else:
                    self.assertEqual(r.returncode, 1, err)
                    last = err.strip().splitlines()[-1]
                    self.assertIn("Too many open files", last)
                    self.assertTrue(last.startswith("squadrun: "), last)
                    outcomes.add("refused")
        self.assertEqual(outcomes, {"clean", "refused"})


class PerUserFolders(Scratch):
    def test_empty_or_relative_xdg_folders_are_unset_and_no_home_is_refused(self):
        cases = [
            ({"XDG_DATA_HOME": ""}, os.path.join(self.home, ".local", "share", "squadrun")),
            ({"XDG_DATA_HOME": "relative/data"}, os.path.join(self.home, ".local", "share", "squadrun")),
            ({"XDG_DATA_HOME": self.path("data")}, self.path("data", "squadrun")),
        ]
        for changes, expected in cases:
            with self.subTest(changes=changes):
                r = self.run_program(["--headless", "--frames", "1"], env=self.env(**changes))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.isfile(os.path.join(expected, "squadrun.lock")))
                self.assertFalse(os.path.exists(os.path.join(os.getcwd(), "relative")))
        for home in ("", None, "relative", "/"):
            with self.subTest(home=home):
                r = self.run_program(["--headless", "--frames", "1"], env=self.env(HOME=home, XDG_DATA_HOME=""))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"cannot find the per-user data folder", r.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    PROGRAM, RES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    LAB = os.path.join(os.path.dirname(PROGRAM), "squadrun-lab")
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
