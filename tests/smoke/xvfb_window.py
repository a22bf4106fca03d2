"""What the window tests share: running under a virtual X display, finding the game's window and ending
the game with a quit request.

A test script calls `main(__file__, __doc__, inner, "name")`. Without a display the script runs itself
again on an Xvfb display of its own; with one, `inner(squadrun, res, work)` runs with the program's and
the resources' absolute paths and a temporary folder that is removed afterwards.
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
        sys.exit(rerun_on_own_display(name, SCREEN, [os.path.abspath(script), squadrun, res]))
    work = tempfile.mkdtemp(prefix="squadrun-%s-" % name)
    try:
        inner(squadrun, res, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rerun_on_own_display(name, screen, args):
    """Runs this Python with `args` on an Xvfb display of its own and returns its exit status.

    The server picks the first free display number itself and writes it back (-displayfd), so tests
    started side by side never share a display. xvfb-run -a picks the number before starting the
    server, and two that start at once can pick the same one and end up drawing into each other's
    display."""
    if not shutil.which("Xvfb"):
        fail(name, "Xvfb is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten",
                               "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end, "rb") as announced:
            number = announced.readline().strip().decode()  # empty when the server died first
        if not number.isdigit():
            fail(name, "Xvfb did not start (exit status %s)" % server.poll())
        env = dict(os.environ, DISPLAY=":" + number)
        return subprocess.run([sys.executable] + args, env=env).returncode
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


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
