/*
 * Serves the board over HTTP: it checks what clients send, passes it to the Store and turns the
 * Store's rows into JSON or into one HTML page. A submission goes through a chain of checks that
 * stops at the first failure; one that passes is stored and answered with an id, not a verdict.
 * The client then asks for that id, and the results appear once the stored status is "verified".
 * Refusals go out through one helper as a JSON object with an "error" text. The handlers keep a
 * reference to the Store, so it must outlive the server.
 */
#include "Api.h"

#include "Rules.h"
#include "Submission.h"
#include "state/Upgrades.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace board {

namespace {

using nlohmann::json;

// Wall-clock milliseconds since the Unix epoch, because these values are stored and shown as
// dates. RateLimit measures gaps between requests and uses the steady clock instead.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The division drops the milliseconds, so 1999 shows as second 1. gmtime_r fills the caller's own
// tm, so handlers on different threads don't share a buffer.
std::string isoTime(int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Returns void so that a handler can refuse and leave in one statement, `return fail(...)`.
// Building the body with json escapes quotes and line breaks in the reason.
void fail(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(json{{"error", reason}}.dump(), "application/json");
}

// A token bucket per client address: `perMinute` requests at once, refilled evenly over a minute.
class RateLimit {
public:
    explicit RateLimit(int limit) : perMinute(limit) {}
    bool allow(const std::string& client) {
        // A limit of zero or less turns limiting off before any bucket is made.
        if (perMinute <= 0) return true;
        // The steady clock never goes back, so setting the system time can neither hand out tokens
        // nor take them away.
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // Requests are handled on several threads and share this map; the lock covers the lookup
        // and the update of the bucket together.
        std::lock_guard lock(mutex);
        if (buckets.size() > 100000) buckets.clear(); // a flood of addresses must not grow it without end
        // try_emplace leaves a known client's bucket as it is; a new client starts with a full
        // one.
        auto [it, fresh] = buckets.try_emplace(client, Bucket{static_cast<double>(perMinute), now});
        Bucket& b = it->second;
        // At 30 a minute, a gap of 10 seconds adds 10 * 30 / 60 = 5 tokens. The cap at perMinute
        // keeps a long silence from saving up more than one full bucket.
        b.tokens = std::min<double>(perMinute, b.tokens + (now - b.at) * perMinute / 60.0);
        b.at = now;
        // A refused request costs no token, and the fraction refilled so far stays in the bucket,
        // so a client that keeps asking still gets through in time.
        if (b.tokens < 1.0) return false;
        b.tokens -= 1.0;
        return true;
    }

private:
    struct Bucket {
        double tokens;
        double at;
    };
    int perMinute;
    std::mutex mutex;
    std::map<std::string, Bucket> buckets;
};

// Pairs the n-th digit with the n-th upgrade of kAll, skipping spaces: "31 2" gives the first gun
// 3, the second 1 and the third 2. Stored strings carry no keys, so reordering kAll would relabel
// old runs. Digits beyond the last upgrade are ignored, and a short string leaves the later keys
// out.
json levelsJson(const std::string& digits) {
    json out = json::object();
    size_t i = 0;
    for (char c : digits) {
        if (c == ' ') continue;
        if (i < upgrades::kAll.size()) out[upgrades::kAll[i++].key] = c - '0';
    }
    return out;
}

// The rank is just the position in `rows`, so they must arrive in board order, and equal results
// still get different ranks. Starting from json::array() makes an empty board [] and not null.
json rowsJson(const std::vector<BoardRow>& rows) {
    json out = json::array();
    int rank = 0;
    for (const auto& r : rows)
        out.push_back({{"rank", ++rank},
                       {"id", r.id},
                       {"name", r.name},
                       {"distance", r.distance},
                       {"coins", r.coins},
                       {"levels", levelsJson(r.levels)},
                       {"submitted", isoTime(r.submittedMs)}});
    return out;
}

// Builds one board as an HTML table. Title, names and levels pass through escapeHtml because they
// are text put between tags; `own` is only compared, never printed.
std::string tableHtml(const std::string& title, const std::vector<BoardRow>& rows, const std::string& own,
                      bool showLevels) {
    std::string html = "<h2>" + escapeHtml(title) +
                       "</h2>\n<div class=\"board\"><table>\n<tr><th>#</th><th>Name</th><th>Distance</th>"
                       "<th>Coins</th>" +
                       std::string(showLevels ? "<th>Levels</th>" : "") +
                       "<th class=\"when\">Submitted (UTC)</th></tr>\n";
    int rank = 0;
    for (const auto& r : rows) {
        // Without the empty test, a page asked for with no name would compare every row with "".
        // The match is exact, and each row with that name is marked.
        const bool mine = !own.empty() && r.name == own;
        html += mine ? "<tr class=\"own\">" : "<tr>";
        html += "<td>" + std::to_string(++rank) + "</td><td>" + escapeHtml(r.name) + (mine ? " (you)" : "") +
                "</td><td>" + std::to_string(r.distance) + "</td><td>" + std::to_string(r.coins) + "</td>";
        if (showLevels) html += "<td class=\"levels\">" + escapeHtml(r.levels) + "</td>";
        // Keeps YYYY-MM-DDTHH:MM, the first 16 characters, then replaces the T at index 10 with a
        // space.
        std::string when = isoTime(r.submittedMs).substr(0, 16);
        when[10] = ' ';
        html += "<td class=\"when\">" + escapeHtml(when) + "</td></tr>\n";
    }
    if (rows.empty()) html += "<tr><td colspan=\"6\">No runs yet.</td></tr>\n";
    return html + "</table></div>\n";
}

// Accepts tab, line feed, carriage return and the printable ASCII characters 0x20 to 0x7e. An
// empty body would pass, so the caller tests for that first.
bool recordingBytes(const std::string& body) {
    for (unsigned char c : body)
        if (!(c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7f))) return false;
    return true;
}

// A day set in the configuration wins over the clock.
std::string today(const ApiConfig& config) {
    return config.today.value_or(dayOf(nowMs() / 1000));
}

} // namespace

// `config` is copied into the handlers that need it, so it may go away after this call; `store` is
// held by reference and may not.
void installRoutes(httplib::Server& server, Store& store, const ApiConfig& config) {
    // Shared pointers because httplib keeps handlers as copyable functions, while a RateLimit
    // holds a mutex and cannot be copied. Each copy of a handler must also count in the same
    // buckets.
    auto submissions = std::make_shared<RateLimit>(config.submissionsPerMinute);
    auto reads = std::make_shared<RateLimit>(config.readsPerMinute);
    server.set_payload_max_length(config.maxBody);
    server.set_tcp_nodelay(true); // an answer is one small write: no waiting for the client's acknowledgement
    server.set_error_handler([config](const httplib::Request& req, httplib::Response& res) {
        // httplib calls this handler for the routes' own error answers too. Those already have a
        // body from fail, which must not be replaced by a general text.
        if (!res.body.empty()) return;
        // httplib has a separate, much lower limit for form bodies, so naming maxBody here would
        // mislead a client that sent a small recording with the wrong content type.
        if (res.status == 413 && req.get_header_value("Content-Type") == "application/x-www-form-urlencoded")
            fail(res, 413, "send the recording as text/plain: a form's body is limited to 8192 bytes");
        else if (res.status == 413)
            fail(res, 413, "the request body is larger than " + std::to_string(config.maxBody) + " bytes");
        else if (res.status == 404)
            fail(res, 404, "no such page");
        else if (res.status >= 400)
            fail(res, res.status, res.status == 400 ? "a malformed request" : "the request failed");
    });
    // The details of an exception go to stderr only; the client gets a fixed text with status 500.
    // Exceptions not derived from std::exception get the same answer without a log line.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "an internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "squadrun-server: %s\n", e.what());
        } catch (...) {
        }
        fail(res, 500, what);
    });
    server.set_pre_routing_handler([reads](const httplib::Request& req, httplib::Response& res) {
        // POST requests are left out because the submission route counts them in its own buckets.
        // This runs before routing, so requests for unknown pages use up tokens as well.
        if (req.method != "POST" && !reads->allow(req.remote_addr)) {
            res.set_header("Retry-After", "5");
            fail(res, 429, "too many requests from this address; wait a little");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post("/api/runs", [&store, submissions](const httplib::Request& req, httplib::Response& res) {
        // The limit comes before the other checks, so a submission refused below has spent a token
        // too.
        if (!submissions->allow(req.remote_addr)) {
            res.set_header("Retry-After", "10");
            return fail(res, 429, "too many submissions from this address; wait a little");
        }
        // Name and board travel as parameters because the body is the recording itself. An absent
        // parameter reads as an empty string, so a missing board ends in the 400 below.
        const std::string name = req.get_param_value("name");
        if (std::string why = app::boardNameProblem(name); !why.empty()) return fail(res, 400, why);
        const std::string boardName = req.get_param_value("board");
        if (boardName != "daily" && boardName != "all") return fail(res, 400, "board must be daily or all");
        if (req.body.empty()) return fail(res, 400, "the body must hold the recording");
        if (!recordingBytes(req.body)) return fail(res, 400, "the body holds bytes no recording has");
        if (!req.has_header("X-Run-Report"))
            return fail(res, 400, "the X-Run-Report header must hold the run report");
        const std::string claimed = req.get_header_value("X-Run-Report");
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object, so
        // the is_object test catches malformed text as well as arrays and numbers.
        const json report = json::parse(claimed, nullptr, false);
        if (claimed.size() > 4096 || !report.is_object())
            return fail(res, 400, "the X-Run-Report header is not a run report (a JSON object)");
        const int64_t id = store.submit(name, boardName, req.remote_addr, req.body, report.dump(), nowMs());
        // 202 and not 200: the run is only taken in, and Location names the address where its
        // status can be followed.
        res.status = 202;
        res.set_header("Location", "/api/runs/" + std::to_string(id));
        res.set_content(json{{"id", id}}.dump(), "application/json");
    });

    // At most 18 digits, so the id always fits a 64-bit integer and stoll cannot throw. A longer
    // number matches no route and gets a 404.
    server.Get(R"(/api/runs/(\d{1,18}))", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto run = store.run(std::stoll(req.matches[1]));
        if (!run) return fail(res, 404, "no run " + std::string(req.matches[1]));
        json out = {{"id", run->id}, {"name", run->name}, {"board", run->board}, {"status", run->status}};
        // An empty reason or report is sent as null, so both keys are always present; the day, in
        // contrast, is left out when empty.
        out["reason"] = run->reason.empty() ? json(nullptr) : json(run->reason);
        out["report"] = run->report.empty() ? json(nullptr) : json::parse(run->report, nullptr, false);
        out["submitted"] = isoTime(run->submittedMs);
        if (!run->day.empty()) out["day"] = run->day;
        // Other statuses carry no distance, coins or levels, so a client must look at the status
        // before reading them.
        if (run->status == "verified") {
            out["distance"] = run->distance;
            out["coins"] = run->coins;
            out["levels"] = levelsJson(run->levels);
        }
        res.set_content(out.dump(), "application/json");
    });

    server.Get("/api/boards/all", [&store](const httplib::Request&, httplib::Response& res) {
        res.set_content(json{{"board", "all"}, {"rows", rowsJson(store.allTime(100))}}.dump(),
                        "application/json");
    });
    // The pattern takes any single path segment and leaves the judging to dayStart, so a mistyped
    // day gets a 400 that names the format, not a bare 404.
    server.Get(R"(/api/boards/daily/([^/]+))", [&store](const httplib::Request& req, httplib::Response& res) {
        const std::string day = req.matches[1];
        if (!dayStart(day)) return fail(res, 400, "expected a day as YYYY-MM-DD");
        res.set_content(
            json{{"board", "daily"}, {"day", day}, {"rows", rowsJson(store.daily(day, 100))}}.dump(),
            "application/json");
    });

    server.Get("/", [&store, config](const httplib::Request& req, httplib::Response& res) {
        const std::string own = req.get_param_value("name");
        std::string day = req.get_param_value("day");
        // The page falls back to today for a missing or malformed day, where the JSON route
        // refuses it.
        if (!dayStart(day)) day = today(config);
        std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<title>Squad Run boards</title>\n<style>\n"
                           "body{font-family:sans-serif;margin:1em auto;max-width:48em;padding:0 .5em;"
                           "background:#1d2416;color:#eee}\n"
                           "table{border-collapse:collapse;width:100%;margin-bottom:1.5em}\n"
                           "th,td{padding:.3em .5em;text-align:left;border-bottom:1px solid #445}\n"
                           "tr.own{background:#6b5d1a;font-weight:bold}\n"
                           ".levels{font-family:monospace;font-size:.85em}\n.board{overflow-x:auto}\n"
                           "@media (max-width:600px){.when{display:none}th,td{padding:.3em .35em}}\n"
                           "</style>\n</head>\n<body>\n<h1>Squad Run boards</h1>\n"
                           "<p>Every run here was played again by the server from its recording.</p>\n";
        html += tableHtml("Daily run " + day + " (" + config.dailyProfile + ")", store.daily(day, 100), own,
                          false);
        html += tableHtml("All time", store.allTime(100), own, true);
        html += "</body>\n</html>\n";
        // The page loads nothing from elsewhere and runs no script, so all sources are shut off
        // except inline styles, which its own style block needs.
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(html, "text/html; charset=utf-8");
    });
}

} // namespace board
