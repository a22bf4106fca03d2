/*
 * Each tick's commands become text lines in a temporary file, so a long run does not hold its
 * history in memory. eventsForTick hands its batch to recordReplay; after a failure, finish calls
 * writeReplay, which reads the lines back through replayScript and puts a shell command that
 * reruns them on top. These methods share one stream whose position must rest at the end between
 * calls.
 */
#include "Monkey.h"

#include "base/WholeFile.h"
#include "shell/GameNames.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

// The monkey's replay: every command played, kept as an input script, and written with the save the
// run began with when an invariant fails, so the failure replays as an ordinary scripted run.
namespace app {

namespace {

namespace fs = std::filesystem;
using Kind = ScriptCommand::Kind;

// Nothing can be escaped inside single quotes, so an apostrophe closes the quote, adds an escaped
// one and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// The plain seed is kept for file names and messages, while state is the value next() advances. If
// tmpfile fails, replay is null: recording does nothing and replayScript returns an empty string.
Monkey::Monkey(uint64_t s, const Options& opts)
    : state(s ^ 0x9E3779B97F4A7C15ull), seed(s), options(opts), replay(std::tmpfile()) {}

Monkey::~Monkey() {
    if (replay) std::fclose(replay);
}

void Monkey::recordReplay(const std::vector<ScriptCommand>& commands) {
    std::string lines;
    for (const ScriptCommand& c : commands) {
        lines += std::to_string(c.tick);
        switch (c.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
        case Kind::Cancel: {
            static const char* const names[] = {"down", "move", "up", "cancel"};
            lines += ' ';
            // The kind is the index, so names must keep the enum's order, with Down as 0. Finger 3
            // going down at (100, 250) on tick 120 gives "120 down 3 100 250".
            lines += names[static_cast<int>(c.kind)];
            lines += ' ' + std::to_string(c.finger) + ' ' + std::to_string(static_cast<int64_t>(c.x)) + ' ' +
                     std::to_string(static_cast<int64_t>(c.y));
            break;
        }
        case Kind::KeyBack:
            lines += " key back";
            break;
        case Kind::Background:
            lines += " background";
            break;
        case Kind::Foreground:
            lines += " foreground";
            break;
        default:
            break;
        }
        lines += '\n';
    }
    if (replay) std::fwrite(lines.data(), 1, lines.size(), replay);
}

std::string Monkey::replayScript() const {
    std::string text;
    if (!replay) return text;
    std::fflush(replay);
    // The position is the length only because every write appends and every read ends by seeking
    // back to the end.
    const long end = std::ftell(replay);
    if (end <= 0) return text;
    text.resize(static_cast<std::size_t>(end));
    std::rewind(replay);
    const std::size_t got = std::fread(text.data(), 1, text.size(), replay);
    text.resize(got);
    // C requires a reposition between reading and writing the same stream, and this one also makes
    // the next recorded line append.
    std::fseek(replay, 0, SEEK_END);
    return text;
}

std::string Monkey::replayCommandLine(int64_t frames) const {
    std::ostringstream cmd;
    cmd << "squadrun --headless --frames " << frames << " --device " << options.deviceWidth << "x"
        << options.deviceHeight;
    if (options.clock) cmd << " --clock " << *options.clock;
    return cmd.str();
}

void Monkey::writeReplay() const {
    // The replay: the commands up to the failing tick, the state and scene dumped there, and the save
    // the run began with beside it.
    const std::string base = "monkey-" + std::to_string(seed);
    const std::string scriptPath = fs::absolute(base + "-replay.txt").string();
    const std::string savePath = fs::absolute(base + "-save.xml").string();
    std::ostringstream text;
    text << "# monkey seed " << seed << ", failed at tick " << failTick << ": " << failureText << "\n";
    text << "# replay: mkdir -p DIR";
    if (hadStartingSave) text << " && cp " << shellQuote(savePath) << " DIR/" << kSaveFileName;
    text << " && " << replayCommandLine(failTick) << " --save-dir DIR --input " << shellQuote(scriptPath)
         << "\n";
    text << replayScript();
    // The dumps carry the failing tick and come after the recorded commands, which keeps the
    // script in tick order.
    text << failTick << " dump-state " << base << "-state.json\n";
    text << failTick << " dump-scene " << base << "-scene.json\n";
    std::string error;
    const bool written = eng::writeWholeFile(scriptPath, text.str(), error);
    // The save is attempted even when the script could not be written, since written already holds
    // that result.
    if (hadStartingSave && !eng::writeWholeFile(savePath, startingSave, error))
        std::cerr << "squadrun: cannot write the starting save " << savePath << ": " << error << "\n";
    std::cerr << "squadrun: monkey seed " << seed << ": invariant failed at tick " << failTick << ": "
              << failureText << "\n";
    if (written)
        std::cerr << "squadrun: the replay is " << scriptPath
                  << (hadStartingSave ? " (starting save " + savePath + ")" : std::string()) << "\n";
    else
        std::cerr << "squadrun: cannot write the replay " << scriptPath << "\n";
}

} // namespace app
