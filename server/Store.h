#pragma once

#include "Database.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace board {

// What a submission holds when it is taken from the queue.
struct QueuedRun {
    int64_t id = 0;
    std::string name;
    std::string board; // "daily" or "all"
    std::string recording;
    std::string claimedReport; // the client's own run report, JSON
};

// The verdict of a verification.
struct Verdict {
    bool verified = false;
    std::string reason; // why it was rejected
    std::string report; // the replay's run report, JSON (empty when there was none)
    std::string hash;   // SHA-256 of the recording, hex
    std::string day;    // the daily run's day, YYYY-MM-DD
    std::string levels; // the 21 upgrade levels as digits, in the shop's order
    int64_t distance = 0, coins = 0;
};

struct RunView {
    int64_t id = 0;
    std::string name, board, status, reason, report, day, levels;
    int64_t distance = 0, coins = 0, submittedMs = 0;
};

struct BoardRow {
    int64_t id = 0;
    std::string name, levels;
    int64_t distance = 0, coins = 0, submittedMs = 0;
};

// Connections to one database, handed to one thread at a time.
class Pool {
public:
    explicit Pool(std::string address) : where(std::move(address)) {}
    class Lease {
    public:
        Lease(Pool& p, std::unique_ptr<Connection> c) : pool(p), conn(std::move(c)) {}
        ~Lease();
        Lease(Lease&&) = default;
        Connection& operator*() { return *conn; }
        Connection* operator->() { return conn.get(); }

    private:
        Pool& pool;
        std::unique_ptr<Connection> conn;
    };
    Lease take();
    const std::string& address() const { return where; }

private:
    std::string where;
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> idle;
};

// The board's tables: submissions with their state (queued, working, verified, rejected), one row of
// `verifications` for each run verified or rejected (unique per run, so no run is decided twice).
class Store {
public:
    explicit Store(Pool& connections) : pool(connections) {}

    /// Creates the tables or brings them to the current version; safe to run again, by several at once.
    void migrate();
    /// On SQLite the server's own worker is the only one: runs it was working on when it stopped go
    /// back to the queue.
    void requeueAbandoned();

    int64_t submit(const std::string& name, const std::string& board, const std::string& client,
                   const std::string& recording, const std::string& claimedReport, int64_t nowMs);

    // A claim on one queued run. On PostgreSQL the row stays locked (FOR UPDATE SKIP LOCKED) in an open
    // transaction until finish(): a worker that dies drops its connection, the transaction rolls back
    // and the run is queued again. On SQLite the run is marked working until finish().
    struct Claim {
        std::optional<Pool::Lease> conn;
        std::optional<QueuedRun> run;
        std::string token;
    };
    Claim claim(const std::string& worker);
    /// Records the verdict; false when the claim was lost (the run was decided by someone else). On a
    /// database error it throws with the claim still held, for release().
    bool finish(Claim& claim, const Verdict& verdict, int64_t nowMs);
    /// Gives the run back to the queue undecided.
    void release(Claim& claim) noexcept;

    std::optional<RunView> run(int64_t id);
    std::vector<BoardRow> allTime(int limit);
    std::vector<BoardRow> daily(const std::string& day, int limit);
    /// True when a run of that id existed and is gone.
    bool remove(int64_t id);

    /// Wakes a waiting worker (a submission just came in).
    void notify();
    void waitForWork(int milliseconds);

private:
    Pool& pool;
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t submissions = 0;
};

} // namespace board
