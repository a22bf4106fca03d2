/*
 * Keeps runs as pairs of files in one folder: a recording (.txt) and a JSON note with the same
 * stem that names it and its server. Filing puts the recording in place first and the note last,
 * and sending starts from the notes, so a recording without a note is not picked up. Sending goes
 * through the notes in name order and posts the recording as the body, with name and board in the
 * query and the report in a header. The server's answer decides whether a pair is deleted or
 * waits.
 */
#include "Submission.h"

#include "Harness.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <vector>

#ifdef SQUADRUN_BOARD_CLIENT
#include <httplib.h>
#endif

namespace fs = std::filesystem;

namespace app {

namespace {

// Works on bytes, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes, such as
// %C3%A9. The loop variable is unsigned because isalnum must not get a negative value and the
// shift must give an index from 0 to 15.
std::string percentEncoded(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Binary mode keeps the recording's bytes as they are on disk. False means the file could not be
// opened or read, and the caller then leaves the entry alone.
bool readWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return static_cast<bool>(in) || in.eof();
}

// Used only where the board client is built in (the arm64 cross build has no cpp-httplib).
[[maybe_unused]] void drop(const fs::path& note, const fs::path& recording) {
    // The note goes first: if the process stops between the two removals, what remains is a
    // recording that no note points to, which sendOutbox ignores.
    std::error_code ec;
    fs::remove(note, ec);
    fs::remove(recording, ec);
}

} // namespace

std::string boardNameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    // This counts bytes, which equal characters for a name that passes, since the loop below
    // admits ASCII alone.
    if (name.size() > 20) return "the name is longer than 20 characters";
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7e)
            return "the name may hold only printable characters (letters, digits, punctuation, spaces)";
        if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
            return "the name may not hold < > & \" or '";
    }
    if (name.front() == ' ' || name.back() == ' ') return "the name may not start or end with a space";
    return {};
}

std::string boardUrlProblem(std::string_view url) {
    const bool http = url.rfind("http://", 0) == 0, https = url.rfind("https://", 0) == 0;
    if (!http && !https) return "expected the server's address as http://HOST:PORT";
    const std::string_view rest = url.substr(http ? 7 : 8);
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return "the address names no host";
    for (unsigned char c : rest)
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#') return "the address holds a character it may not";
    return {};
}

std::string outboxFolder(std::string& error) {
    std::string data;
    // dataFolder returns its message, empty on success, so the result doubles as the error output.
    error = dataFolder(data);
    if (!error.empty()) return {};
    const fs::path outbox = fs::path(data) / "outbox";
    std::error_code ec;
    fs::create_directories(outbox, ec);
    if (ec) {
        error = "cannot make the outbox " + outbox.string() + ": " + ec.message();
        return {};
    }
    return outbox.string();
}

std::string outboxRecordingPath(const std::string& outbox) {
    // Milliseconds lead the name so that sorting by name puts older runs first; the process ID
    // keeps two games that finish in the same millisecond apart.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return (fs::path(outbox) / ("run-" + std::to_string(now) + "-" + std::to_string(getpid()) + ".txt"))
        .string();
}

bool fileSubmission(const std::string& outbox, const std::string& recordingPath, const std::string& server,
                    const std::string& name, const std::string& board, const nlohmann::json& report,
                    std::string& error) {
    // The recording goes into the outbox under the note's name, unless it was written there already.
    const fs::path recording = recordingPath;
    fs::path stored = recording;
    std::error_code ec;
    // Compares the paths as text without resolving links. A recording made at outboxRecordingPath
    // passes and is used in place; one from elsewhere is copied under a fresh name and its
    // original stays.
    if (fs::absolute(recording.parent_path(), ec) != fs::absolute(fs::path(outbox), ec)) {
        stored = outboxRecordingPath(outbox);
        fs::copy_file(recording, stored, ec);
        if (ec) {
            error = "cannot copy the recording into " + outbox + ": " + ec.message();
            return false;
        }
    }
    // Holds the recording's bare file name; sendOutbox looks for it beside the note, so the outbox
    // can be moved as a whole.
    const nlohmann::json note = {{"server", server},
                                 {"name", name},
                                 {"board", board},
                                 {"recording", stored.filename().string()},
                                 {"report", report}};
    fs::path notePath = stored;
    notePath.replace_extension(".json");
    // For run-5-77.txt the note is run-5-77.json, written first as run-5-77.json.tmp. Its
    // extension is then .tmp, which sendOutbox passes over.
    const fs::path temporary = notePath.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << note.dump(2) << "\n";
        // Pushes buffered text out before the check below, so a full disk shows up here and not
        // after the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            fs::remove(temporary, ec);
            return false;
        }
    }
    // Same folder, hence same file system, so the note appears under its final name in one step.
    // The stream above is closed by now.
    fs::rename(temporary, notePath, ec);
    if (ec) {
        error = "cannot write " + notePath.string() + ": " + ec.message();
        return false;
    }
    return true;
}

void sendOutbox(const std::string& outbox) {
    std::vector<fs::path> notes;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(outbox, ec))
        if (entry.path().extension() == ".json") notes.push_back(entry.path());
    std::sort(notes.begin(), notes.end());
    for (const fs::path& notePath : notes) {
        std::string text, recording;
        // With exceptions off, broken JSON gives a discarded value, which is no object and so
        // fails the check below just as an unreadable note does.
        const nlohmann::json note =
            readWhole(notePath, text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
        const fs::path recordingPath =
            notePath.parent_path() / (note.is_object() ? note.value("recording", "") : std::string());
        // The object test comes first because value() throws on anything else. A bad entry is
        // skipped with continue, so it does not hold up the runs behind it.
        if (!note.is_object() || !readWhole(recordingPath, recording) ||
            !boardUrlProblem(note.value("server", "")).empty()) {
            std::cerr << "squadrun: " << notePath.string() << " is not a run to send; left as it is\n";
            continue;
        }
        const std::string server = note.value("server", "");
#ifdef SQUADRUN_BOARD_CLIENT
        httplib::Client client(server);
        // Timeouts are in seconds and keep a silent server from holding up the game's start or end
        // for long.
        client.set_connection_timeout(3, 0);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(10, 0);
        client.set_write_timeout(10, 0);
        const std::string path = "/api/runs?name=" + percentEncoded(note.value("name", "")) +
                                 "&board=" + percentEncoded(note.value("board", "all"));
        // dump() without an indent gives a single line, which a header value needs; line breaks
        // inside strings come out escaped.
        httplib::Headers headers = {{"X-Run-Report", note["report"].dump()}};
        const auto res = client.Post(path, headers, recording, "text/plain");
        if (!res) {
            std::cerr << "squadrun: the board at " << server << " cannot be reached ("
                      << httplib::to_string(res.error()) << "); the run waits in " << outbox
                      << " and goes at the next start\n";
            return; // the rest waits too
        }
        // The body may not be JSON, for instance an error page from a proxy, so it is parsed
        // without exceptions and checked before use.
        const nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
        if (res->status == 202) {
            const auto id = body.is_object() ? body.value("id", int64_t{0}) : int64_t{0};
            std::cerr << "squadrun: sent the run to " << server << " as run " << id << " (" << server
                      << "/api/runs/" << id << ")\n";
            // The files go after the server has answered, so a run interrupted while sending is
            // still in the outbox.
            drop(notePath, recordingPath);
        } else if (res->status == 429 || res->status >= 500) {
            std::cerr << "squadrun: the board at " << server << " answered " << res->status
                      << "; the run waits in " << outbox << " and goes at the next start\n";
            // Too many requests (429) and server errors are taken as passing, so the pair stays
            // and the remaining notes are not tried now.
            return;
        } else {
            // Any other status, such as 400, counts as final: sending the same run again would not
            // help, so the pair is deleted.
            const std::string reason = body.is_object() ? body.value("error", "") : std::string();
            std::cerr << "squadrun: the board at " << server << " refused the run (" << res->status
                      << (reason.empty() ? "" : ": " + reason) << "); it is dropped\n";
            drop(notePath, recordingPath);
        }
#else
        (void)percentEncoded;
        std::cerr << "squadrun: this build cannot send runs to " << server << "; the run waits in " << outbox
                  << "\n";
        // Stops at the first sendable note, so the message appears once however many runs wait.
        return;
#endif
    }
}

} // namespace app
