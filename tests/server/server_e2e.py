#!/usr/bin/env python3
"""The boards' server end to end: the real squadrun-server on a fresh database, runs recorded by the real
game, forged runs, the limits, the boards and the page, and kills in the middle of verification.

Usage: server_e2e.py SERVER GAME [--postgres] [--kills N]

With --postgres the script starts its own PostgreSQL (Debian's initdb and pg_ctl, in a temporary folder,
as the postgres user when run as root) and runs the same tests against it.
"""
import base64
import http.client
import json
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse

SERVER, GAME = sys.argv[1], sys.argv[2]
POSTGRES = "--postgres" in sys.argv
KILLS = int(sys.argv[sys.argv.index("--kills") + 1]) if "--kills" in sys.argv else 5
TODAY = "2027-01-05"
DAY = 1799107200  # TODAY's midnight, UTC
WORK = tempfile.mkdtemp(prefix="squadrun-board-")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


# ---------------------------------------------------------------- databases

class Postgres:
    """A throwaway cluster on a Unix socket in a temporary folder."""

    def __init__(self):
        bins = sorted(d for d in os.listdir("/usr/lib/postgresql") if d.isdigit())
        self.bin = f"/usr/lib/postgresql/{bins[-1]}/bin"
        self.root = tempfile.mkdtemp(prefix="squadrun-pg-")
        self.user = []
        if os.geteuid() == 0:  # initdb refuses root: the cluster belongs to the postgres user
            shutil.chown(self.root, "postgres", "postgres")
            self.user = ["runuser", "-u", "postgres", "--"]
        self.data = os.path.join(self.root, "data")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.run([f"{self.bin}/initdb", "-D", self.data, "-U", "postgres", "--auth=trust", "-E", "UTF8"])
        self.run([f"{self.bin}/pg_ctl", "-D", self.data, "-l", os.path.join(self.root, "log"), "-w", "-o",
                  f"-c listen_addresses='' -c unix_socket_directories={self.root} -p {self.port} -c fsync=off",
                  "start"])
        self.count = 0

    def run(self, argv):
        subprocess.run(self.user + argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def fresh(self):
        self.count += 1
        name = f"board{self.count}"
        self.run([f"{self.bin}/createdb", "-h", self.root, "-p", str(self.port), "-U", "postgres", name])
        return f"postgresql://postgres@/{name}?host={self.root}&port={self.port}"

    def stop(self):
        subprocess.run(self.user + [f"{self.bin}/pg_ctl", "-D", self.data, "-m", "immediate", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        shutil.rmtree(self.root, ignore_errors=True)


pg = Postgres() if POSTGRES else None
db_count = 0


def fresh_db():
    global db_count
    if pg:
        return pg.fresh()
    db_count += 1
    return os.path.join(WORK, f"board{db_count}.db")


def query(db, sql, params=()):
    """Reads the database behind the server's back (SQLite directly, PostgreSQL through psql)."""
    if not pg:
        with sqlite3.connect(db) as conn:
            return conn.execute(sql, params).fetchall()
    assert not params
    out = subprocess.run(["psql", db, "-At", "-F", "|", "-c", sql], check=True, capture_output=True,
                         text=True).stdout
    return [tuple(line.split("|")) for line in out.splitlines() if line]


# ---------------------------------------------------------------- the server

class Server:
    def __init__(self, db, *flags):
        self.db = db
        self.flags = list(flags)
        self.start()

    def start(self):
        self.proc = subprocess.Popen([SERVER, "--db", self.db, "--listen", "127.0.0.1:0", "--today", TODAY,
                                      *self.flags], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)\n", line)
        if not m:
            raise SystemExit(f"the server's first line was {line!r}: {self.proc.stderr.read()}")
        self.port = int(m.group(1))

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.kill()

    def request(self, method, path, body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request(method, path, body=body, headers=headers or {})
        res = conn.getresponse()
        data = res.read()
        conn.close()
        try:
            payload = json.loads(data)
        except ValueError:
            payload = data.decode("utf-8", "replace")
        return res.status, payload

    def submit(self, recording, report, name="ann", board="all"):
        q = urllib.parse.urlencode({"name": name, "board": board})
        return self.request("POST", f"/api/runs?{q}", recording,
                            {"X-Run-Report": json.dumps(report), "Content-Type": "text/plain"})

    def wait(self, run_id, seconds=60):
        end = time.time() + seconds
        while time.time() < end:
            status, run = self.request("GET", f"/api/runs/{run_id}")
            if status == 200 and run["status"] != "queued":
                return run
            time.sleep(0.05)
        raise SystemExit(f"run {run_id} was not decided in {seconds} s")


# ---------------------------------------------------------------- runs played by the real game

def play(name, *flags, frames=20000):
    """A bot's run: its recording and its own run report."""
    rec, rep = os.path.join(WORK, name + ".txt"), os.path.join(WORK, name + ".json")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(WORK, "xdg"))
    subprocess.run([GAME, "--headless", "--mute", "--autoplay", "--frames", str(frames), "--record", rec,
                    "--run-report", rep, *flags], check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(rec, "rb") as f, open(rep) as g:
        return f.read(), json.load(g)


def replay_report(recording):
    path = os.path.join(WORK, "edited.txt")
    with open(path, "wb") as f:
        f.write(recording)
    subprocess.run([GAME, "--headless", "--mute", "--replay", path, "--run-report", path + ".json"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path + ".json") as f:
        return json.load(f)


def with_save(recording, save_xml):
    """The recording with another starting save in its header."""
    lines = [l for l in recording.split(b"\n") if not l.startswith(b"# save")]
    encoded = base64.b64encode(save_xml.encode()).decode()
    save = [f"# save-base64 {encoded[i:i + 96]}".encode() for i in range(0, len(encoded), 96)]
    at = next(i for i, l in enumerate(lines) if l.startswith(b"# clock"))
    return b"\n".join(lines[:at + 1] + save + lines[at + 1:])


KEYS = ([f"role1_gunType_{i}" for i in range(1, 7)] + [f"tool_state_{i}" for i in range(1, 6)] +
        [f"survival_state_{i}" for i in range(1, 6)] +
        ["hero_life_state", "hero_speed_state", "hero_skill_state", "hero_leader_state", "hero_coin_value_state"])


def save_xml(levels, extra=""):
    rows = "".join(f'    <int name="{k}" value="{levels.get(k, 1)}" />\n' for k in KEYS)
    return f"<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n{rows}{extra}</map>\n"


run_a, report_a = play("a", "--clock", "1700000000")
run_b, report_b = play("b", "--clock", "1700000977")
daily_a, daily_report_a = play("daily-a", "--daily", "--clock", str(DAY + 3600))
daily_b, daily_report_b = play("daily-b", "--daily", "--clock", str(DAY + 3600), "--device", "720x1280")
short, short_report = play("short", "--clock", "1700001954", frames=300)
assert report_a["ended"] == "fell" and report_b["ended"] == "fell" and daily_report_a["ended"] == "fell"
assert b"# start battle" in daily_a and f"# clock {DAY}".encode() in daily_a


# ---------------------------------------------------------------- the tests

def test_the_interface_and_the_boards():
    db = fresh_db()
    s = Server(db)
    status, body = s.submit(run_a, report_a, name="ann")
    check(status == 202 and isinstance(body.get("id"), int), f"a submission is accepted: {status} {body}")
    run = s.wait(body["id"])
    check(run["status"] == "verified" and run["reason"] is None, f"an honest run is verified: {run}")
    check(run["report"]["distance"] == report_a["distance"], "the stored report is the replay's")
    check(len(query(db, "SELECT recording_hash FROM runs WHERE status = 'verified'")[0][0]) == 64,
          "the recording's hash is stored")
    _, body = s.submit(run_b, report_b, name="bea")
    s.wait(body["id"])
    status, board = s.request("GET", "/api/boards/all")
    rows = board["rows"]
    check(status == 200 and [r["name"] for r in rows] ==
          [n for _, n in sorted([(-report_a["distance"], "ann"), (-report_b["distance"], "bea")])],
          f"the all-time board is ordered by distance: {rows}")
    check(all(set(r) >= {"name", "distance", "coins", "levels", "submitted"} for r in rows), "rows hold their fields")
    check(rows[0]["levels"]["role1_gunType_1"] == 1 and len(rows[0]["levels"]) == 21, "rows show the levels")

    # The daily board: the day's clock, every level at 1, one run a day per name.
    _, body = s.submit(daily_a, daily_report_a, name="ann", board="daily")
    check(s.wait(body["id"])["status"] == "verified", "a daily run is verified")
    _, body = s.submit(daily_b, daily_report_b, name="ann", board="daily")
    run = s.wait(body["id"])
    check(run["status"] == "rejected" and "one daily run a day" in run["reason"],
          f"a second daily run of one name is refused: {run}")
    _, body = s.submit(daily_b, daily_report_b, name="cy", board="daily")
    s.wait(body["id"])
    status, daily = s.request("GET", f"/api/boards/daily/{TODAY}")
    check(status == 200 and sorted(r["name"] for r in daily["rows"]) == ["ann", "cy"], f"the daily board: {daily}")
    check(s.request("GET", "/api/boards/daily/2027-13-01")[0] == 400, "a bad day is a 400")
    check(s.request("GET", "/api/boards/daily/2026-01-01")[1]["rows"] == [], "another day's board is empty")

    # The same run again, and with a comment added, by someone else: not a second place on the board.
    for recording in (run_a, run_a.replace(b"# end", b"# played on a train\n# end")):
        _, body = s.submit(recording, report_a, name="dee")
        run = s.wait(body["id"])
        check(run["status"] == "rejected" and "already on the board" in run["reason"], f"a copied run: {run}")

    # Ties go to the earlier submission; markup in a stored name is shown as text.
    rows_before = len(s.request("GET", "/api/boards/all")[1]["rows"])
    if not pg:
        with sqlite3.connect(db) as conn:
            for name, ms in (("<b>late</b>", 2000), ("early", 1000)):
                conn.execute("INSERT INTO runs (name, board, client, submitted_ms, recording, claimed_report, status,"
                             " recording_hash, levels, distance, coins) VALUES (?, 'all', 'x', ?, '', '{}',"
                             " 'verified', ?, '111111 11111 11111 11111', 99999, 1)", (name, ms, name))
        rows = s.request("GET", "/api/boards/all")[1]["rows"]
        check([r["name"] for r in rows[:2]] == ["<b>late</b>", "early"] and len(rows) == rows_before + 2,
              f"a tie goes to the earlier submission (by order of arrival): {[r['name'] for r in rows]}")
        status, page = s.request("GET", "/?name=ann")
        check("&lt;b&gt;late&lt;/b&gt;" in page and "<b>late" not in page, "the page escapes names")
    status, page = s.request("GET", "/?name=ann")
    check(status == 200 and page.count("<table>") == 2, "the page has a table per board")
    # ann's daily run on the daily table; it and her other run on the all-time table.
    check(len(re.findall(r'<tr class="own"><td>\d+</td><td>ann \(you\)', page)) == 3, "the player's rows are marked")

    # The admin's removal is a command on this machine, not a route.
    check(s.request("DELETE", "/api/runs/1")[0] in (404, 405), "no route removes a run")
    s.stop()
    out = subprocess.run([SERVER, "--db", db, "remove", "1"], capture_output=True, text=True)
    check(out.returncode == 0 and "removed run 1" in out.stdout, f"remove: {out}")
    s = Server(db)
    check(s.request("GET", "/api/runs/1")[0] == 404, "a removed run is gone")
    check(all(r["name"] != "ann" or r["id"] != 1 for r in s.request("GET", "/api/boards/all")[1]["rows"]),
          "and off the board")
    s.stop()


def test_forged_runs_are_rejected_with_their_reason():
    s = Server(fresh_db())

    # One tap edited: the first edit of a touch that changes the replay's result.
    lines = run_a.split(b"\n")
    edited = None
    for i, line in enumerate(lines):
        words = line.split()
        if len(words) == 5 and words[1] == b"down":
            words[3] = str((float(words[3]) + 250) % 640).encode()
            candidate = b"\n".join(lines[:i] + [b" ".join(words)] + lines[i + 1:])
            replayed = replay_report(candidate)
            if replayed["ended"] == "fell" and replayed["distance"] != report_a["distance"]:
                edited = candidate
                break
    check(edited is not None, "some tap of the run changes its result")
    cases = [
        ("one tap edited", edited, report_a, "all", "ann", "the replay gives distance"),
        ("another run's report", run_a, report_b, "all", "ann", "the replay gives"),
        ("a daily run with other levels", with_save(daily_a, save_xml({"role1_gunType_1": 3})), daily_report_a,
         "daily", "ann", "a daily run plays the levels of all-1: role1_gunType_1 is at 1, this run has it at 3"),
        ("a daily run on another clock", run_a, report_a, "daily", "ann", "a daily run plays the day's clock"),
        ("a daily run of a closed day", daily_a.replace(f"# clock {DAY}".encode(), f"# clock {DAY - 3 * 86400}".encode()),
         daily_report_a, "daily", "ann", "is closed"),
        ("a captain with more life", with_save(run_b, save_xml({}, '    <int name="life_NowRole" value="50" />\n')),
         report_b, "all", "ann", "life_NowRole to 50"),
        ("levels beyond 3", with_save(run_b, save_xml({"hero_life_state": 7})), report_b, "all", "ann",
         "hero_life_state to 7"),
        ("a run that never ends", short, short_report, "all", "ann", "ends before the run does"),
        ("not a recording", b"hello\n", report_a, "all", "ann", "the recording does not parse"),
        ("a report without its figures", run_b, {"distance": 1}, "all", "ann", "the claimed report gives no coins"),
    ]
    ids = []
    for what, recording, report, board, name, _ in cases:
        if recording is None:
            continue
        status, body = s.submit(recording, report, name=name, board=board)
        check(status == 202, f"{what}: accepted for verification ({status} {body})")
        ids.append(body.get("id"))
    for (what, recording, _, _, _, reason), run_id in zip([c for c in cases if c[1] is not None], ids):
        run = s.wait(run_id)
        check(run["status"] == "rejected" and reason in (run["reason"] or ""), f"{what}: {run['reason']!r}")
    check(s.request("GET", "/api/boards/all")[1]["rows"] == [], "no forged run reached the board")

    # What the HTTP layer refuses at once.
    requests = [
        ("a name with markup", s.submit(run_a, report_a, name="<script>x</script>"), 400, "may not hold <"),
        ("an empty name", s.submit(run_a, report_a, name=""), 400, "the name is empty"),
        ("a long name", s.submit(run_a, report_a, name="x" * 21), 400, "longer than 20"),
        ("a control character", s.submit(run_a, report_a, name="a\tb"), 400, "printable"),
        ("an unknown board", s.submit(run_a, report_a, board="weekly"), 400, "daily or all"),
        ("no report", s.request("POST", "/api/runs?name=ann&board=all", run_a, {"Content-Type": "text/plain"}), 400,
         "X-Run-Report"),
        ("binary bytes", s.submit(run_a + b"\x00\xff", report_a), 400, "bytes no recording has"),
        ("an unknown run", s.request("GET", "/api/runs/424242"), 404, "no run 424242"),
        ("an unknown page", s.request("GET", "/nothing"), 404, "no such page"),
    ]
    for what, (status, body), want, reason in requests:
        check(status == want and isinstance(body, dict) and reason in body.get("error", ""),
              f"{what}: {status} {body}")

    # A 100 MB body: refused with 413 and a reason, the server still serving.
    with socket.create_connection(("127.0.0.1", s.port), timeout=60) as c:
        size = 100 << 20
        c.sendall(f"POST /api/runs?name=ann&board=all HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                  f"X-Run-Report: {{}}\r\nContent-Length: {size}\r\n\r\n".encode())
        chunk = b"1 move 0 1 1\n" * 80000
        sent = 0
        try:
            while sent < size:
                c.sendall(chunk[:size - sent])
                sent += min(len(chunk), size - sent)
        except (BrokenPipeError, ConnectionResetError):
            pass
        answer = b""
        try:
            while b"}" not in answer:
                data = c.recv(65536)
                if not data:
                    break
                answer += data
        except ConnectionResetError:
            pass
    check(answer.startswith(b"HTTP/1.1 413") and b"larger than" in answer, f"a 100 MB body: {answer[:200]!r}")
    check(s.request("GET", "/api/boards/all")[0] == 200, "the server serves on after a 100 MB body")
    s.stop()


def test_the_rate_limit():
    s = Server(fresh_db(), "--rate-limit", "3")
    statuses = [s.submit(b"hello\n", report_a)[0] for _ in range(4)]
    check(statuses == [202, 202, 202, 429], f"the fourth submission in a minute is refused: {statuses}")
    status, body = s.submit(b"hello\n", report_a)
    check(status == 429 and "too many" in body["error"], f"429 with a reason: {body}")
    s.stop()


def test_the_replay_limits():
    """A game program that misbehaves as its recording asks: the server's limits stop it."""
    fake = os.path.join(WORK, "fake-game")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\n"
                "case \"$(cat run.txt)\" in\n"
                "*'# mode sleep'*) exec sleep 30 ;;\n"
                "*'# mode spin'*) while :; do :; done ;;\n"
                "*'# mode eat'*) exec python3 -c 'x = bytearray(400 << 20); import time; time.sleep(30)' ;;\n"
                "esac\n")
    os.chmod(fake, 0o755)
    head = run_a.split(b"\n# end")[0]
    # The clock's limit on a server of its own: on a loaded machine a spinning replay may take long to use
    # its second of processor time, and must meet that limit first.
    for flags, cases in ((["--wall-limit", "2"], [("sleep", "time limit of 2 s")]),
                         (["--wall-limit", "120", "--cpu-limit", "1", "--memory-limit", "128"],
                          [("spin", "processor time limit of 1 s"), ("eat", "memory limit of 128 MB")])):
        s = Server(fresh_db(), "--game", fake, *flags)
        ids = [s.submit(head + f"\n# mode {mode}\n".encode(), report_a)[1]["id"] for mode, _ in cases]
        for (mode, reason), run_id in zip(cases, ids):
            run = s.wait(run_id, 180)
            check(run["status"] == "rejected" and reason in run["reason"], f"a replay that {mode}s: {run['reason']!r}")
        s.stop()


def test_kills_lose_nothing_and_verify_nothing_twice():
    """The server (and its worker) killed in the middle of verification; on PostgreSQL every other kill is of
    a worker process of its own instead, beside a server that only takes submissions."""
    db = fresh_db()
    s = Server(db, *(["--workers", "0"] if pg else []))
    worker_argv = [SERVER, "--db", db, "--no-listen", "--today", TODAY]
    worker = subprocess.Popen(worker_argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if pg else None
    runs = [(run_a, report_a), (run_b, report_b), (short, short_report)]
    submitted = []
    midway = 0
    for i in range(KILLS):
        recording, report = runs[i % 3]
        # Each its own run (the comment's word makes no two alike in bytes; the board's hash still matches).
        status, body = s.submit(recording + f"# kill {i}\n".encode(), report, name=f"k{i}")
        submitted.append(body["id"])
        time.sleep(0.02 + (i % 7) * 0.03)  # somewhere in the replay of this run or the one before
        if pg:  # a worker in the middle of a replay holds its run's row in an open transaction
            midway += int(query(db, "SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'idle in transaction'"
                                    " AND datname = current_database()")[0][0])
        if worker and i % 2:
            worker.kill()
            worker.wait()
            worker = subprocess.Popen(worker_argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            continue
        s.kill()
        if not pg:  # a run the killed worker was replaying is still marked as its
            midway += int(query(db, "SELECT COUNT(*) FROM runs WHERE status = 'working'")[0][0])
        s.start()
    decided = {}
    for run_id in submitted:
        decided[run_id] = s.wait(run_id, 120)["status"]
    if worker:
        worker.terminate()
        worker.wait()
    check(len(decided) == KILLS, "no submission was lost")
    counts = query(db, "SELECT run_id, COUNT(*) FROM verifications GROUP BY run_id")
    check(len(counts) == KILLS and all(int(n) == 1 for _, n in counts), f"each run was decided once: {counts}")
    verified = [r for r in decided.values() if r == "verified"]
    check(len(verified) == 2, f"one run of each recording reached the board: {decided}")
    print(f"{KILLS} kills, {midway} of them in the middle of a replay", flush=True)
    s.stop()


def test_several_workers_share_the_queue():
    if not pg:
        out = subprocess.run([SERVER, "--db", fresh_db(), "--workers", "2"], capture_output=True, text=True)
        check(out.returncode == 2 and "one worker" in out.stderr, f"SQLite has one worker: {out.stderr}")
        return
    db = fresh_db()
    s = Server(db, "--workers", "0")  # this one only takes submissions
    ids = [s.submit(run_a + f"# copy {i}\n".encode(), report_a, name=f"w{i}")[1]["id"] for i in range(8)]
    workers = [subprocess.Popen([SERVER, "--db", db, "--no-listen", "--workers", "2", "--today", TODAY],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(2)]
    statuses = [s.wait(i, 120)["status"] for i in ids]
    for w in workers:
        w.terminate()
        w.wait()
    check(statuses.count("verified") == 1 and statuses.count("rejected") == 7, f"copies: {statuses}")
    names = {w for (w,) in query(db, "SELECT DISTINCT split_part(worker, '/', 1) FROM verifications")}
    check(len(names) >= 2, f"the workers shared the queue: {names}")
    counts = query(db, "SELECT COUNT(*) FROM verifications")
    check(int(counts[0][0]) == 8, f"each run decided once: {counts}")
    s.stop()


try:
    tests = [test_the_interface_and_the_boards, test_forged_runs_are_rejected_with_their_reason,
             test_the_rate_limit, test_the_replay_limits, test_kills_lose_nothing_and_verify_nothing_twice,
             test_several_workers_share_the_queue]
    only = [a for a in sys.argv[3:] if a.startswith("test_")]
    for test in tests:
        if only and test.__name__ not in only:
            continue
        started = time.time()
        test()
        print(f"{test.__name__}: {time.time() - started:.1f} s", flush=True)
finally:
    if pg:
        pg.stop()
    shutil.rmtree(WORK, ignore_errors=True)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
