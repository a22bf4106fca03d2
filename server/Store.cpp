/*
 * Keeps submitted runs in the database, both as a queue and as ranked boards. A run enters by
 * submit(), is taken by claim(), and is then decided by finish() or given back by release(). The
 * claim carries the connection it was made on, and each engine guards it in its own way:
 * PostgreSQL by a row lock in an open transaction, SQLite by a status and token written to the
 * row. The other queries borrow a connection for the length of the call. migrate() has to run
 * before the tables are used.
 */
#include "Store.h"

#include <atomic>
#include <chrono>

namespace board {

namespace {

// The schema, one migration a step; `{id}` is each engine's own growing key. A database is at the
// version of the steps it holds in schema_migrations.
const std::vector<std::vector<std::string>> kMigrations = {
    {
        "CREATE TABLE runs ("
        " id {id},"
        " name TEXT NOT NULL,"
        " board TEXT NOT NULL CHECK (board IN ('daily', 'all')),"
        " client TEXT NOT NULL,"
        " submitted_ms BIGINT NOT NULL,"
        " recording TEXT NOT NULL,"
        " claimed_report TEXT NOT NULL,"
        " status TEXT NOT NULL DEFAULT 'queued' CHECK (status IN ('queued', 'working', 'verified', "
        "'rejected')),"
        " claim TEXT,"
        " reason TEXT,"
        " report TEXT,"
        " recording_hash TEXT,"
        " day TEXT,"
        " levels TEXT,"
        " distance BIGINT,"
        " coins BIGINT)",
        "CREATE INDEX runs_queue ON runs (status, id)",
        "CREATE INDEX runs_board ON runs (status, distance)",
        // One verified run per recording, and one verified daily run per name and day.
        "CREATE UNIQUE INDEX runs_one_recording ON runs (recording_hash) WHERE status = 'verified'",
        "CREATE UNIQUE INDEX runs_one_daily ON runs (day, name) WHERE status = 'verified' AND board = "
        "'daily'",
        "CREATE TABLE verifications ("
        " run_id BIGINT NOT NULL UNIQUE,"
        " worker TEXT NOT NULL,"
        " outcome TEXT NOT NULL,"
        " finished_ms BIGINT NOT NULL)",
    },
};

// Fills in the type of the key column. Only the first {id} is replaced (4 is its length), so a
// statement may hold one at most; one without it comes back unchanged.
std::string dialect(const std::string& sql, bool postgres) {
    std::string out = sql;
    const std::string key = postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    if (size_t at = out.find("{id}"); at != std::string::npos) out.replace(at, 4, key);
    return out;
}

// Reads columns by position, so the SELECT lists of allTime() and daily() must keep this order:
// id, name, distance, coins, levels, submitted_ms.
BoardRow boardRow(const Row& r) {
    BoardRow row;
    row.id = asInt(r[0]);
    row.name = r[1].value_or("");
    row.distance = asInt(r[2]);
    row.coins = asInt(r[3]);
    row.levels = r[4].value_or("");
    row.submittedMs = asInt(r[5]);
    return row;
}

} // namespace

// Hands the connection back as it is, without ending a transaction, so whoever opened one must end
// it first. A moved-from lease holds null and returns nothing.
Pool::Lease::~Lease() {
    if (!conn) return;
    std::lock_guard lock(pool.mutex);
    pool.idle.push_back(std::move(conn));
}

// Reuses the connection returned last and opens a new one only when none is idle. connect() runs
// outside the lock, so a slow one does not hold up other threads.
Pool::Lease Pool::take() {
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            auto conn = std::move(idle.back());
            idle.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, connect(where));
}

void Store::migrate() {
    auto conn = pool.take();
    const bool pg = conn->postgres();
    // Several servers may start at once against one PostgreSQL: an advisory lock makes them take turns.
    if (pg) conn->run("SELECT pg_advisory_lock(7202911)");
    try {
        conn->run("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        // Step 0 is version 1. A database that holds a version skips its step, so a schema change
        // must be appended as a new step, not edited into an old one.
        for (size_t step = 0; step < kMigrations.size(); ++step) {
            // A step's statements and its version row commit together, so a failed step leaves
            // neither and is tried again on the next call.
            Transaction tx(*conn);
            const auto have = conn->run("SELECT version FROM schema_migrations WHERE version = ?",
                                        {static_cast<int64_t>(step + 1)});
            if (!have.empty()) continue;
            for (const auto& sql : kMigrations[step])
                conn->run(dialect(sql, pg));
            conn->run("INSERT INTO schema_migrations (version) VALUES (?)", {static_cast<int64_t>(step + 1)});
            tx.commit();
        }
    } catch (...) {
        // The advisory lock belongs to the session, not to a transaction, and the session goes
        // back to the pool: without this, other servers would keep waiting for it.
        if (pg) conn->run("SELECT pg_advisory_unlock(7202911)");
        throw;
    }
    if (pg) conn->run("SELECT pg_advisory_unlock(7202911)");
}

// Takes back each working run, whoever holds it, so it must run before workers start claiming. A
// claim cleared this way no longer matches in finish(), which then returns false.
void Store::requeueAbandoned() {
    auto conn = pool.take();
    if (conn->postgres()) return; // its claims are row locks, released with the connection
    conn->run("UPDATE runs SET status = 'queued', claim = NULL WHERE status = 'working'");
}

int64_t Store::submit(const std::string& name, const std::string& boardName, const std::string& client,
                      const std::string& recording, const std::string& claimedReport, int64_t nowMs) {
    auto conn = pool.take();
    const auto rows =
        conn->run("INSERT INTO runs (name, board, client, submitted_ms, recording, claimed_report)"
                  " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                  {name, boardName, client, nowMs, recording, claimedReport});
    // Comes after the insert, so that a woken worker can find the row.
    notify();
    return asInt(rows.at(0).at(0));
}

// Takes the oldest queued run, by id. With an empty queue, both run and conn come back empty.
// Otherwise the caller must pass the claim to finish() or release(), since it keeps the
// connection, on PostgreSQL with its transaction open.
Store::Claim Store::claim(const std::string& worker) {
    Claim claim;
    static std::atomic<uint64_t> counter{0};
    // The counter sets claims of this process apart: worker w1 may get w1/1, then w1/2.
    claim.token = worker + "/" + std::to_string(++counter);
    claim.conn.emplace(pool.take());
    Connection& conn = **claim.conn;
    const char* pick = "SELECT id, name, board, recording, claimed_report FROM runs WHERE status = 'queued'"
                       " ORDER BY id LIMIT 1";
    auto take = [&](const std::vector<Row>& rows) {
        if (rows.empty()) return;
        const Row& r = rows[0];
        claim.run = QueuedRun{asInt(r[0]), r[1].value_or(""), r[2].value_or(""), r[3].value_or(""),
                              r[4].value_or("")};
    };
    if (conn.postgres()) {
        // Not a Transaction object: its destructor would end the transaction on return, and the
        // row lock with it. SKIP LOCKED passes over rows that other workers hold, so each gets a
        // different run.
        conn.beginWrite();
        try {
            take(conn.run(std::string(pick) + " FOR UPDATE SKIP LOCKED"));
        } catch (...) {
            conn.rollback();
            throw;
        }
        if (!claim.run) {
            conn.rollback();
            claim.conn.reset();
        }
        return claim;
    }
    // The write lock is taken before the SELECT, so two workers cannot pick the same row before
    // one of them marks it.
    Transaction tx(conn);
    take(conn.run(pick));
    if (claim.run)
        conn.run("UPDATE runs SET status = 'working', claim = ? WHERE id = ?", {claim.token, claim.run->id});
    tx.commit();
    if (!claim.run) claim.conn.reset();
    return claim;
}

// Needs a claim that holds a run. True means that a decision was stored, which can be a rejection
// even for a verified verdict, when the recording or the name's daily run is already on the board.
bool Store::finish(Claim& claim, const Verdict& verdict, int64_t nowMs) {
    Connection& conn = **claim.conn;
    const int64_t id = claim.run->id;
    const bool pg = conn.postgres();
    if (!pg) conn.beginWrite(); // on PostgreSQL the claim's transaction is still open
    try {
        // On PostgreSQL a claimed row still reads queued, as only the lock marks it. On SQLite the
        // token shows that the row still belongs to this claim.
        const char* guard = pg ? "status = 'queued'" : "status = 'working' AND claim = ?";
        std::vector<Param> guardParams;
        if (!pg) guardParams.push_back(claim.token);
        std::string status = verdict.verified ? "verified" : "rejected";
        std::string reason = verdict.reason;
        if (verdict.verified) {
            // The unique indexes would refuse these too; asking first gives the reader a reason.
            const auto same = conn.run("SELECT id FROM runs WHERE recording_hash = ? AND status = 'verified'",
                                       {verdict.hash});
            if (!same.empty()) {
                status = "rejected";
                reason = "the same recording is already on the board as run " + same[0][0].value_or("?");
            } else if (!verdict.day.empty()) {
                const auto earlier =
                    conn.run("SELECT id FROM runs WHERE day = ? AND name = ? AND board = 'daily'"
                             " AND status = 'verified'",
                             {verdict.day, claim.run->name});
                if (!earlier.empty()) {
                    status = "rejected";
                    reason = "only one daily run a day counts: " + claim.run->name + " has run " +
                             earlier[0][0].value_or("?") + " on " + verdict.day;
                }
            }
        }
        std::vector<Param> params = {status,
                                     reason.empty() ? Param(nullptr) : Param(reason),
                                     verdict.report.empty() ? Param(nullptr) : Param(verdict.report),
                                     verdict.hash.empty() ? Param(nullptr) : Param(verdict.hash),
                                     verdict.day.empty() ? Param(nullptr) : Param(verdict.day),
                                     verdict.levels.empty() ? Param(nullptr) : Param(verdict.levels),
                                     verdict.distance,
                                     verdict.coins,
                                     id};
        // The guard's placeholder is the last one in the SQL, after the id, so its value goes last
        // too.
        params.insert(params.end(), guardParams.begin(), guardParams.end());
        const auto changed = conn.run(std::string("UPDATE runs SET status = ?, reason = ?, report = ?,"
                                                  " recording_hash = ?, day = ?, levels = ?, distance = ?,"
                                                  " coins = ?, claim = NULL WHERE id = ? AND ") +
                                          guard + " RETURNING id",
                                      params);
        if (changed.empty()) {
            conn.rollback();
            claim.conn.reset();
            return false;
        }
        // run_id is unique, so a second decision on the same run would fail here and undo the
        // update as well.
        conn.run("INSERT INTO verifications (run_id, worker, outcome, finished_ms) VALUES (?, ?, ?, ?)",
                 {id, claim.token, status, nowMs});
        conn.commit();
    } catch (...) {
        // The claim stays held: the caller gives the run back to the queue (release).
        conn.rollback();
        throw;
    }
    claim.conn.reset();
    return true;
}

void Store::release(Claim& claim) noexcept {
    // finish() empties conn once it returns normally, so a release after that does nothing.
    if (!claim.conn) return;
    Connection& conn = **claim.conn;
    if (conn.postgres()) {
        // The claim never changed the row, so giving up its lock is enough to make it available
        // again.
        conn.rollback();
    } else {
        try {
            conn.run("UPDATE runs SET status = 'queued', claim = NULL WHERE id = ? AND claim = ?",
                     {claim.run->id, claim.token});
        } catch (const DbError&) {
            // The next start of the server queues it again.
        }
    }
    claim.conn.reset();
}

std::optional<RunView> Store::run(int64_t id) {
    auto conn = pool.take();
    const auto rows =
        conn->run("SELECT id, name, board, status, reason, report, day, levels, distance, coins,"
                  " submitted_ms FROM runs WHERE id = ?",
                  {id});
    if (rows.empty()) return std::nullopt;
    const Row& r = rows[0];
    RunView v;
    v.id = asInt(r[0]);
    v.name = r[1].value_or("");
    v.board = r[2].value_or("");
    v.status = r[3].value_or("");
    v.reason = r[4].value_or("");
    v.report = r[5].value_or("");
    v.day = r[6].value_or("");
    v.levels = r[7].value_or("");
    v.distance = asInt(r[8]);
    v.coins = asInt(r[9]);
    v.submittedMs = asInt(r[10]);
    if (v.status == "working") v.status = "queued"; // being replayed: still waiting, to the submitter
    return v;
}

// There is no filter on board, so daily runs rank here too. On equal distance the lower id comes
// first.
std::vector<BoardRow> Store::allTime(int limit) {
    auto conn = pool.take();
    std::vector<BoardRow> out;
    for (const Row& r : conn->run("SELECT id, name, distance, coins, levels, submitted_ms FROM runs"
                                  " WHERE status = 'verified' ORDER BY distance DESC, id ASC LIMIT ?",
                                  {static_cast<int64_t>(limit)}))
        out.push_back(boardRow(r));
    return out;
}

std::vector<BoardRow> Store::daily(const std::string& day, int limit) {
    auto conn = pool.take();
    std::vector<BoardRow> out;
    for (const Row& r : conn->run("SELECT id, name, distance, coins, levels, submitted_ms FROM runs"
                                  " WHERE status = 'verified' AND board = 'daily' AND day = ?"
                                  " ORDER BY distance DESC, id ASC LIMIT ?",
                                  {day, static_cast<int64_t>(limit)}))
        out.push_back(boardRow(r));
    return out;
}

// The schema has no foreign key between the tables, so both rows are deleted here, in one
// transaction. On SQLite, removing a run during its replay makes finish() return false.
bool Store::remove(int64_t id) {
    auto conn = pool.take();
    Transaction tx(*conn);
    conn->run("DELETE FROM verifications WHERE run_id = ?", {id});
    const bool gone = !conn->run("DELETE FROM runs WHERE id = ? RETURNING id", {id}).empty();
    tx.commit();
    return gone;
}

void Store::notify() {
    {
        // Counted under the mutex, so a waiter cannot miss the change between testing the count
        // and going to sleep.
        std::lock_guard lock(mutex);
        ++submissions;
    }
    wake.notify_all();
}

// Returns on a submission counted after the call took the lock, or at the timeout. Earlier ones,
// or those made through another Store, do not end the wait, so the queue is worth another look
// either way.
void Store::waitForWork(int milliseconds) {
    std::unique_lock lock(mutex);
    const uint64_t seen = submissions;
    wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return submissions != seen; });
}

} // namespace board
