/*
 * Runs the board's SQL on either SQLite or PostgreSQL behind one interface. connect picks the
 * engine from the form of the address; after that, callers write `?` for parameters and get each
 * cell back as text, or as an empty optional for NULL, whichever engine answers. Failures are
 * thrown as DbError, whose constraint flag tells a broken database constraint from other errors.
 * Each object owns one connection handle and takes no lock of its own, so two threads must not use
 * it at the same time.
 */
#include "Database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>

namespace board {

namespace {

class SqliteConnection final : public Connection {
public:
    using Connection::run;
    explicit SqliteConnection(const std::string& path) {
        // NOMUTEX drops SQLite's own locking of the handle, which leaves it to the caller to use
        // the connection from one thread at a time.
        if (sqlite3_open_v2(path.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still returns a handle, which holds the message and has to be
            // closed. The text is copied first, and the close is done here because a throwing
            // constructor never reaches the destructor.
            std::string why = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw DbError("cannot open the database " + path + ": " + why);
        }
        // Readers never wait for the writer (WAL); a writer waits for another instead of failing.
        sqlite3_busy_timeout(db, 10000);
        // The busy timeout is already set at this point, as the switch to WAL may itself have to
        // wait for another connection's lock.
        run("PRAGMA journal_mode=WAL");
        // In WAL mode FULL syncs the log at each commit, so a committed run survives a power cut;
        // NORMAL could lose the latest ones.
        run("PRAGMA synchronous=FULL");
        // SQLite enforces foreign keys per connection and usually has them off, so each new
        // connection must ask.
        run("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override { sqlite3_close(db); }

    // Prepares, binds and steps one statement. SQLite compiles only the first statement in the
    // text, so pass one per call.
    std::vector<Row> run(std::string_view sql, const std::vector<Param>& params) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail();
        // Releases the statement on each way out, including a throw from fail, which copies the
        // error message before this destructor runs.
        struct Finalise {
            sqlite3_stmt* s;
            ~Finalise() { sqlite3_finalize(s); }
        } finalise{stmt};
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1.
            const int at = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (auto* n = std::get_if<int64_t>(&params[i]))
                rc = sqlite3_bind_int64(stmt, at, *n);
            else if (auto* s = std::get_if<std::string>(&params[i]))
                rc = sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(stmt, at);
            if (rc != SQLITE_OK) fail();
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail();
            Row row;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                // The type has to be asked before the text is read, since reading may convert the
                // value and leave its type undefined.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    // Fetch the text first and the byte count after it: the count then belongs to
                    // the converted text. Numbers come back as their decimal digits.
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    bool postgres() const override { return false; }

private:
    [[noreturn]] void fail() {
        DbError error(std::string("SQLite: ") + sqlite3_errmsg(db));
        // The low byte of an extended code is its primary code: a unique violation, 2067, is
        // 0x813, and 0x13 is 19, SQLITE_CONSTRAINT.
        error.constraint = (sqlite3_errcode(db) & 0xff) == SQLITE_CONSTRAINT;
        throw error;
    }
    sqlite3* db = nullptr;
};

class PostgresConnection final : public Connection {
public:
    using Connection::run;
    explicit PostgresConnection(const std::string& url) {
        // libpq returns an object even when connecting fails; it holds the message and must still
        // be finished, so the text is copied first.
        conn = PQconnectdb(url.c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            std::string why = PQerrorMessage(conn);
            PQfinish(conn);
            while (!why.empty() && why.back() == '\n')
                why.pop_back();
            throw DbError("cannot connect to PostgreSQL: " + why);
        }
        // Keeps notices, such as the one for a table that already exists, from being printed to
        // stderr by libpq.
        run("SET client_min_messages = warning");
    }
    ~PostgresConnection() override { PQfinish(conn); }

    std::vector<Row> run(std::string_view sql, const std::vector<Param>& params) override {
        // `?` becomes $1, $2, ...: the statements never hold a question mark of their own.
        std::string text;
        int n = 0;
        // "a = ? AND b = ?" becomes "a = $1 AND b = $2", in the order of `params`.
        for (char c : sql) {
            if (c == '?')
                text += "$" + std::to_string(++n);
            else
                text += c;
        }
        // `values` owns the text that `pointers` refers to and must live until the query returns.
        // It gets its full size at once, so no string moves after its address is taken.
        std::vector<std::string> values(params.size());
        std::vector<const char*> pointers(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            // Numbers are sent as decimal text. A null parameter skips the assignment below and
            // keeps its null pointer, which libpq sends as NULL.
            if (auto* v = std::get_if<int64_t>(&params[i]))
                values[i] = std::to_string(*v);
            else if (auto* s = std::get_if<std::string>(&params[i]))
                values[i] = *s;
            else
                continue;
            pointers[i] = values[i].c_str();
        }
        PGresult* res = PQexecParams(conn, text.c_str(), static_cast<int>(params.size()), nullptr,
                                     pointers.data(), nullptr, nullptr, 0);
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        const ExecStatusType status = PQresultStatus(res);
        // A statement without a result set ends in COMMAND_OK and a query in TUPLES_OK, even with
        // no rows; any other status is treated as an error.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string why = PQresultErrorMessage(res);
            while (!why.empty() && why.back() == '\n')
                why.pop_back();
            DbError error("PostgreSQL: " + why);
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            // SQLSTATE class 23 covers integrity violations, for example 23505 for a duplicate
            // key. This sets the same flag as the SQLite side.
            error.constraint = state && std::string_view(state).substr(0, 2) == "23";
            throw error;
        }
        std::vector<Row> rows;
        const int count = PQntuples(res), columns = PQnfields(res);
        for (int r = 0; r < count; ++r) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                // PQgetvalue gives an empty string for NULL, so only this test can tell the two
                // apart.
                if (PQgetisnull(res, r, c))
                    row.emplace_back();
                else
                    row.emplace_back(
                        std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    bool postgres() const override { return true; }

private:
    PGconn* conn = nullptr;
};

} // namespace

// Can be called while another error is being handled: a ROLLBACK that fails with DbError is
// swallowed and does not replace the first error.
void Connection::rollback() noexcept {
    try {
        run("ROLLBACK");
    } catch (const DbError&) {
        // Nothing was open, or the connection is gone: either way nothing of the transaction stays.
    }
}

// rfind with position 0 matches only at the start, so a file path that merely contains one of
// these prefixes is not taken for a URL.
bool isPostgresUrl(std::string_view where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

// Anything that is not a PostgreSQL URL is taken as a file path, and SQLite creates the file if it
// does not exist.
std::unique_ptr<Connection> connect(const std::string& where) {
    if (isPostgresUrl(where)) return std::make_unique<PostgresConnection>(where);
    return std::make_unique<SqliteConnection>(where);
}

// NULL reads as 0, and so does text that does not start with a number or does not fit 64 bits, as
// from_chars then leaves `value` alone. Parsing stops at the first character that is not a digit,
// so "12.5" gives 12.
int64_t asInt(const std::optional<std::string>& cell) {
    if (!cell) return 0;
    int64_t value = 0;
    std::from_chars(cell->data(), cell->data() + cell->size(), value);
    return value;
}

} // namespace board
