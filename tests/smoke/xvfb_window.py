"""What the window tests share: running under a virtual X display, finding the game's window and ending
the game with a quit request.

A test script calls `main(__file__, __doc__, inner, "name")`. Without a display the script runs itself
again under xvfb-run; with one, `inner(squadrun, res, work)` runs with the program's and the resources'
absolute paths and a temporary folder that is removed afterwards.
"""
import os
import shutil
import subprocess
import sys
import tempfile

SCREEN = "800x1100x24"
TITLE = "Squad Run"


def fail(name, message):
    print("%s: FAIL: %s" % (name, message))
    sys.exit(1)


def main(script, usage, inner, name):
    if len(sys.argv) != 3:
        print(usage)
        sys.exit(2)
    squadrun, res = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            fail(name, "xvfb-run is not installed")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN, sys.executable, os.path.abspath(script),
               squadrun, res]
        sys.exit(subprocess.run(cmd).returncode)
    work = tempfile.mkdtemp(prefix="squadrun-%s-" % name)
    try:
        inner(squadrun, res, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def find_window(name):
    """The id of the game's window once it is shown (waiting up to 20 s for it)."""
    found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                            "^%s$" % TITLE], capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        fail(name, "no window titled '%s' appeared" % TITLE)
    return ids[0]


def stop(game, name, timeout):
    """Asks the game to quit (SDL turns SIGTERM into a quit request) and returns its exit status."""
    game.terminate()
    try:
        return game.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        game.kill()
        fail(name, "the program did not exit after the quit request")
