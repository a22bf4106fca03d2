#pragma once

#include "platform/sdl/SdlOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Validator;
} // namespace CLI

namespace app {

// The renderer --renderer names goes to the engine as it is; Auto is what a run without the flag gets.
using Renderer = eng::SdlOptions::Renderer;
// When pictures are decoded: on a worker thread while the menu idles, all at launch, or when first used.
enum class Preload { Worker, Launch, Off };

// Everything the command line can ask for. Empty paths mean "not given".
struct Options {
    bool headless = false;
    std::optional<int64_t> frames; // run ticks 1..frames, then exit 0
    int deviceWidth = 640;         // the physical surface in pixels
    int deviceHeight = 960;
    bool deviceGiven = false;     // --device was given: a window of exactly that size
    std::string saveDir;          // empty: the per-user data folder
    std::string resDir;           // empty: "res" beside the program
    std::optional<int64_t> clock; // the wall clock in seconds at tick 1; empty: the real clock
    std::string inputFile;
    std::string dumpScene;
    std::string dumpState;
    std::string screenshot;
    std::string frameLog; // one CSV row of timings and draw counts per tick
    std::string audioOut; // the mix as WAV, written as it plays
    bool mute = false;
    bool verbose = false; // debug lines and the drivers' own messages on standard error
    // Headless runs render (for screenshots) with the software renderer unless told otherwise.
    std::optional<Renderer> renderer;
    // Default: a worker in a window (at launch where there are no threads); off in headless runs, which
    // mostly last a few hundred ticks and must start fast.
    std::optional<Preload> preload;
    // Seeded random input with the invariants checked after every tick (needs --headless and --frames).
    std::optional<uint64_t> monkeySeed;
    std::string record;    // write the run's input as a replayable script, as it goes
    std::string replay;    // play a recording: its device, clock and save come from its header
    bool autoplay = false; // the bot plays
    std::string saveFrom;  // start from a profile's upgrade levels (a temporary save folder by default)
    std::string runReport; // write how the first battle went as JSON, and stop when it is over
    // The balance report: RUNS bot runs for each profile, written to `outDir`.
    std::optional<int64_t> balanceRuns;
    std::string outDir;
    std::vector<std::string> profiles;
    std::optional<int64_t> jobs; // child processes at once (default: the processors)
    // The daily run: the day's clock (its midnight, UTC), every upgrade at level 1, in the battle at once.
    bool daily = false;
    bool startInBattle = false; // the first screen is the battle (a daily run, or the replay of one)
    std::string submitTo;       // a board server's address: the run is sent there when its battle ends
    std::string playerName;     // the name it goes under
};

// What parsing decided. `exitCode` is set when the program must stop before any tick runs: 0 after
// --help or --version (text in `output`, for standard output), 2 for a usage error (`error`, for
// standard error, names the flag).
struct CommandLineResult {
    Options options;
    std::optional<int> exitCode;
    std::string output;
    std::string error;
};

/// Flags a program adds to the game's own (the lab program's), parsed into the same Options.
using FlagExtension = std::function<void(CLI::App&, Options&)>;

/// Parses and validates the command line, with `extraFlags` added to the game's; never throws.
CommandLineResult parseCommandLine(int argc, const char* const* argv, const FlagExtension& extraFlags = {});

/// The program's flags, each checked and parsed straight into `options` when `parse` runs; `--help`
/// prints them. What one flag needs of another is checked by parseCommandLine after the parse.
std::unique_ptr<CLI::App> makeCommandLine(Options& options);

/// The width --help wraps at: COLUMNS when set, else the terminal's, else 80.
size_t helpWidth();
/// What --help prints, its descriptions wrapped to `width` columns.
std::string helpText(CLI::App& cli, size_t width);

/// The check the numeric flags use: a whole number from `low` to `high`, handed on in plain decimal.
/// `expected` completes "expected ..."; `negative`, when given, is the message for a minus sign.
CLI::Validator wholeNumber(int64_t low, int64_t high, const std::string& expected,
                           const std::string& negative = {});
/// The check the path flags use: not empty.
const CLI::Validator& pathValue();

// Bounds that keep arithmetic and allocations sane whatever the command line says.
inline constexpr int kMaxDeviceSide = 16384;
// The device may be at most this many times taller than wide, or wider than tall.
inline constexpr int kMaxDeviceAspect = 3;
inline constexpr int64_t kMaxClockSeconds = int64_t{1} << 53;
// A monkey run without --clock sees this wall clock, so that its seed alone repeats the run.
inline constexpr int64_t kMonkeyClock = 1700000000;
// The balance report's runs: at most this many per profile, and each stopped at this many frames unless
// --frames says otherwise.
inline constexpr int64_t kMaxBalanceRuns = 100000;
inline constexpr int64_t kBalanceFrameLimit = 12000;

} // namespace app
