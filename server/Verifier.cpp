/*
 * Decides whether a submitted run counts by replaying it with the game itself. verify() goes from
 * cheap to costly: it hashes the recording, checks its header, then writes it to a temporary
 * folder, runs the game on it there and holds the resulting report against the rules and the
 * client's claim. A run that breaks a rule gets a rejected verdict with a reason, while a replay
 * that cannot be set up or started throws. Score and levels in an accepted verdict come from the
 * replay, not from the claim.
 */
#include "Verifier.h"

#include "Recording.h"
#include "Rules.h"
#include "state/Upgrades.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

namespace board {

namespace {

// The fields of a run report that make its score: the claim must match the replay in each it names,
// and must name the first four.
constexpr const char* kRequired[] = {"distance", "coins", "zombies", "survivorsFreed"};
constexpr const char* kCompared[] = {"distance", "coins", "zombies",     "survivorsFreed",
                                     "frames",   "stars", "largestSquad"};

// Takes the verdict by value, so whatever was filled in so far (hash, day, report) stays in the
// rejection.
Verdict reject(Verdict v, std::string reason) {
    v.verified = false;
    v.reason = std::move(reason);
    return v;
}

// Owns a fresh folder for one replay and deletes it with its contents when the scope is left, by
// return or by exception. path stays empty when mkdtemp fails, which the caller has to check.
class TempDir {
public:
    explicit TempDir(const std::string& root) {
        std::string pattern = root + "/squadrun-verify-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Line ends at the tail are cut first, so a text that ends in a newline gives its last written
// line, not an empty one.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

} // namespace

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 175 becomes "af".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Hashes a reduced form of the recording, not its bytes, so that copies which differ only in line
// endings, in the spacing between a command's words or in comments after a command share a hash.
// Store::finish() compares this hash to find duplicates.
std::string runHash(const std::string& recording) {
    std::string played;
    for (size_t start = 0; start < recording.size();) {
        size_t end = recording.find('\n', start);
        if (end == std::string::npos) end = recording.size();
        std::string_view line(recording.data() + start, end - start);
        // Lands past the end when the last line has no newline, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '#') {
            bool counts = false;
            // Lines with these beginnings enter the hash as written, spacing included; other lines
            // that start with # are left out.
            for (const char* kept : {"# device ", "# clock ", "# save", "# start "})
                counts = counts || line.rfind(kept, 0) == 0;
            if (!counts) continue;
            played.append(line);
            played += '\n';
            continue;
        }
        // A command as the script reader sees it: its words, up to a word that starts a comment.
        std::string words;
        for (size_t at = 0; at < line.size();) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            size_t stop = at;
            while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t')
                ++stop;
            // A # ends the command only at the start of a word: "5 tap  a#b # note" becomes "5 tap
            // a#b".
            if (at == stop || line[at] == '#') break;
            if (!words.empty()) words += ' ';
            words.append(line.substr(at, stop - at));
            at = stop;
        }
        played += words + '\n';
    }
    return sha256Hex(played);
}

Verdict verify(const QueuedRun& run, const VerifierConfig& config, int64_t nowSeconds) {
    Verdict v;
    v.hash = runHash(run.recording);
    const bool daily = run.board == "daily";

    const auto parsed = app::parseRecordingHeader(run.recording, "recording");
    if (!parsed.header) return reject(v, "the recording does not parse: " + parsed.error);
    const app::RecordingHeader& header = *parsed.header;
    // A missing end tick counts as 0, so the last command then sets the length.
    const int64_t ticks = std::max(header.endTick.value_or(0), header.lastCommandTick);
    if (ticks > config.maxTicks)
        return reject(v, "the recording runs " + std::to_string(ticks) + " ticks; a board takes at most " +
                             std::to_string(config.maxTicks));
    if (header.deviceWidth < 240 || header.deviceHeight < 240 || header.deviceWidth > 4096 ||
        header.deviceHeight > 4096)
        return reject(v, "the recording's device " + std::to_string(header.deviceWidth) + "x" +
                             std::to_string(header.deviceHeight) +
                             " is outside the boards' devices (sides of 240 to 4096 pixels)");
    if (daily) {
        const std::string day = dayOf(header.clock);
        // A day has 86400 seconds: clock 1700006400 is exactly 19676 days, the midnight of
        // 2023-11-15.
        if (header.clock % 86400 != 0)
            return reject(v, "a daily run plays the day's clock (its midnight, UTC); this one's clock is " +
                                 std::to_string(header.clock));
        if (!header.startsInBattle)
            return reject(v, "a daily run starts in the battle; this recording starts on the menu");
        const std::string today = config.today.value_or(dayOf(nowSeconds));
        const int64_t todayStart = dayStart(today).value_or(0);
        if (header.clock > todayStart)
            return reject(v, "the daily run of " + day + " has not begun (today is " + today + ")");
        // Today and yesterday are open: when today is 2024-05-10, the clock of 05-09 passes and
        // that of 05-08 does not.
        if (header.clock < todayStart - 86400)
            return reject(v, "the daily run of " + day + " is closed (today is " + today + ")");
        v.day = day;
    }

    // With exceptions off, malformed JSON gives a value that is not an object, which is refused
    // below once the replay is done.
    nlohmann::json claimed = nlohmann::json::parse(run.claimedReport, nullptr, false);
    TempDir dir(config.tempRoot);
    if (dir.path.empty())
        throw std::runtime_error("cannot make a folder for the replay under " + config.tempRoot);
    {
        // The inner scope closes the file before the game opens it.
        std::ofstream out(dir.path + "/run.txt", std::ios::binary);
        out << run.recording;
        if (!out.flush()) throw std::runtime_error("cannot write the recording under " + dir.path);
    }
    // The bare file names work because the child runs inside dir.
    std::vector<std::string> argv = {config.game, "--headless",   "--mute",     "--replay",
                                     "run.txt",   "--run-report", "report.json"};
    if (!config.resDir.empty()) {
        argv.push_back("--res");
        argv.push_back(config.resDir);
    }
    const ChildOutcome child = runLimited(argv, dir.path, config.limits);
    using How = ChildOutcome::How;
    switch (child.how) {
    case How::NotStarted:
        throw std::runtime_error(child.output); // the server's fault, not the run's: it stays queued
    case How::CpuLimit:
        return reject(v, "the replay passed its processor time limit of " +
                             std::to_string(config.limits.cpuSeconds) + " s");
    case How::WallLimit:
        return reject(v, "the replay passed its time limit of " + std::to_string(config.limits.wallSeconds) +
                             " s");
    case How::MemoryLimit:
        return reject(v, "the replay passed its memory limit of " + std::to_string(config.limits.memoryMb) +
                             " MB");
    case How::Signalled:
        return reject(v, "the replay stopped on signal " + std::to_string(child.code));
    case How::Exited:
        break;
    }
    if (child.code == 2) return reject(v, "the recording does not play: " + lastLine(child.output));
    // The child of runLimited exits with 127 when it cannot set itself up or start the program, so
    // this says nothing about the run.
    if (child.code == 127) throw std::runtime_error("cannot run the game program " + config.game);
    if (child.code != 0)
        return reject(v, "the replay failed (exit " + std::to_string(child.code) +
                             "): " + lastLine(child.output));

    nlohmann::json report;
    {
        std::ifstream in(dir.path + "/report.json");
        // A missing or malformed file parses to a value that is not an object.
        report = nlohmann::json::parse(in, nullptr, false);
    }
    if (!report.is_object()) return reject(v, "the replay wrote no run report");
    v.report = report.dump();
    const std::string ended = report.value("ended", "");
    if (ended == "no battle") return reject(v, "the recording plays no battle");
    if (ended != "fell")
        return reject(v, "the recording ends before the run does (the replay stopped: " + ended + ")");

    // The levels and the captain's life the battle was set up with, as the game itself read them.
    std::array<int, 21> levels{};
    const auto& levelJson = report["levels"];
    // levels and dailyLevels are both indexed in the order of kAll, which must hold at most 21
    // entries.
    for (size_t i = 0; i < upgrades::kAll.size(); ++i) {
        const char* key = upgrades::kAll[i].key;
        // A missing or non-integer level reads as 0 and so fails the range check.
        const int level =
            levelJson.is_object() && levelJson.contains(key) && levelJson[key].is_number_integer()
                ? levelJson[key].get<int>()
                : 0;
        if (level < 1 || level > 3)
            return reject(v, std::string("the run's save sets ") + key + " to " + std::to_string(level) +
                                 "; levels are 1 to 3");
        levels[i] = level;
        if (daily && level != config.dailyLevels[i])
            return reject(v, std::string("a daily run plays the levels of ") + config.dailyProfile + ": " +
                                 key + " is at " + std::to_string(config.dailyLevels[i]) +
                                 ", this run has it at " + std::to_string(level));
    }
    for (const char* key : {"life_NowRole", "life_TotalRole"}) {
        // A missing key reads as 0 and is refused.
        const int life = report["captainLife"].value(key, 0);
        if (life != 5)
            return reject(v, std::string("the run's save sets ") + key + " to " + std::to_string(life) +
                                 "; every run starts from 5");
    }
    v.levels = levelsText(levels);

    for (const char* key : kRequired)
        if (!claimed.is_object() || !claimed.contains(key) || !claimed[key].is_number_integer())
            return reject(v, std::string("the claimed report gives no ") + key);
    // Beyond the required four, a field left out of the claim is skipped. A claimed distance of
    // 1200 against a replayed 1150 rejects the run, and the reason names both numbers.
    for (const char* key : kCompared) {
        if (!claimed.contains(key)) continue;
        const auto mine = report.value(key, int64_t{-1});
        const auto theirs = claimed[key].is_number_integer() ? claimed[key].get<int64_t>() : int64_t{-1};
        if (mine != theirs)
            return reject(v, std::string("the replay gives ") + key + " " + std::to_string(mine) +
                                 ", the report claims " + claimed[key].dump());
    }
    // Set only here, so a run rejected above keeps 0 for both.
    v.distance = report.value("distance", int64_t{0});
    v.coins = report.value("coins", int64_t{0});
    v.verified = true;
    return v;
}

} // namespace board
