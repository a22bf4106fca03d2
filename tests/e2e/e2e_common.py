"""What the end-to-end scripts share: a scratch folder for each test, the dumps read back from it, and the
program and resource folder from the command line (`SCRIPT.py PATH/TO/squadrun PATH/TO/res`)."""
import json
import os
import shutil
import sys
import tempfile
import unittest


class ScratchTest(unittest.TestCase):
    """A test with a fresh folder of its own, `self.dir`, removed when the test ends."""

    prefix = "squadrun-e2e-"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def load(self, name):
        """A JSON file (a state or scene dump) in the scratch folder."""
        with open(self.path(name)) as f:
            return json.load(f)


def program_and_res(usage):
    """The program and the resource folder the script was given; the usage and exit 2 without them."""
    if len(sys.argv) < 3:
        print(usage)
        sys.exit(2)
    return sys.argv[1], sys.argv[2]
