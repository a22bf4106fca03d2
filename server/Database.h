#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace board {

// A statement's parameters: always bound, never spliced into the SQL text.
using Param = std::variant<std::nullptr_t, int64_t, std::string>;
// A result row: every column as text (or null), in the order the statement names them.
using Row = std::vector<std::optional<std::string>>;

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
    bool constraint = false; // a unique or check constraint refused the change
};

// One connection to the board's database, used by one thread at a time. SQL is written once for both
// engines with `?` placeholders; the PostgreSQL connection numbers them ($1, $2, ...) itself.
class Connection {
public:
    virtual ~Connection() = default;
    /// Runs one statement; the rows of a SELECT or a RETURNING clause, none otherwise. Throws DbError.
    std::vector<Row> run(std::string_view sql) { return run(sql, {}); }
    virtual std::vector<Row> run(std::string_view sql, const std::vector<Param>& params) = 0;
    virtual bool postgres() const = 0;

    /// A transaction that takes the write lock at once (SQLite's BEGIN IMMEDIATE).
    void beginWrite() { run(postgres() ? "BEGIN" : "BEGIN IMMEDIATE"); }
    void commit() { run("COMMIT"); }
    void rollback() noexcept;
};

/// A postgresql:// (or postgres://) URL opens PostgreSQL; anything else is a SQLite file's path.
std::unique_ptr<Connection> connect(const std::string& where);
bool isPostgresUrl(std::string_view where);

// Rolls back unless committed: a failure between begin and commit leaves the database as it was.
class Transaction {
public:
    explicit Transaction(Connection& c) : conn(c) { conn.beginWrite(); }
    ~Transaction() {
        if (!done) conn.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        conn.commit();
        done = true;
    }

private:
    Connection& conn;
    bool done = false;
};

int64_t asInt(const std::optional<std::string>& cell);

} // namespace board
