#!/usr/bin/env python3
"""One fixed battle, its final state pinned: the state dump of a long run that walks the captain under
every kind of pickup, taken at a fixed tick, must hash to the value stored beside the run. Any drift in
the rules (a changed sum, a different order of updates, a float computed another way) shows here on a
single CPU, before the cross check compares CPUs.

A change that is meant to change the game changes the hash too: the failure prints the new one, to be
written into the .sha256 file with the change that caused it.

Usage: determinism_e2e.py PATH/TO/squadrun PATH/TO/res
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
RUN = os.path.join(FIXTURES, "cross", "every_pickup.txt")
SAVE = os.path.join(FIXTURES, "cross", "every_pickup.xml")
PINNED = os.path.join(FIXTURES, "determinism", "every_pickup_19200.sha256")
FRAMES = 19200


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, res = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="squadrun-determinism-")
    try:
        save = os.path.join(work, "save")
        os.makedirs(save)
        shutil.copy(SAVE, os.path.join(save, "squadrun.xml"))
        state = os.path.join(work, "state.json")
        run = subprocess.run([program, "--headless", "--frames", str(FRAMES), "--device", "640x960", "--clock",
                              "1700000000", "--res", res, "--save-dir", save, "--input", RUN, "--dump-state",
                              state], cwd=work, capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            print("determinism: the run exited %d: %s" % (run.returncode, run.stderr.strip()))
            return 1
        with open(state, "rb") as f:
            dump = f.read()
        parsed = json.loads(dump)
        if parsed.get("frame") != FRAMES or "battle" not in parsed:
            print("determinism: the run should end in a battle at tick %d: %s, %s"
                  % (FRAMES, parsed.get("frame"), parsed.get("screen")))
            return 1
        got = hashlib.sha256(dump).hexdigest()
        with open(PINNED) as f:
            want = f.read().split()[0]
        if got != want:
            print("determinism: FAIL: the state at tick %d hashes to %s, pinned %s" % (FRAMES, got, want))
            print("determinism: if the game was meant to change, write the new hash into " +
                  os.path.relpath(PINNED, os.path.join(FIXTURES, "..", "..")))
            return 1
        print("determinism: the state at tick %d hashes to the pinned %s (battle frame %s)"
              % (FRAMES, got[:16], parsed["battle"].get("frameCounter")))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
