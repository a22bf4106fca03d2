#include "CommandLine.h"

#include "FileText.h"
#include "ValueChecks.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <string_view>

#ifndef SQUADRUN_VERSION
#define SQUADRUN_VERSION "0.0.0"
#endif

namespace app {

namespace {

// A whole number written with digits only (no sign, no spaces), as the numeric flags take.
std::optional<int64_t> parseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string inQuotes(std::string_view text) {
    return "'" + visibleText(text) + "'";
}

// Returns an error message, or an empty string when every value is sound.
std::string validate(const std::string& frames, const std::string& device, const std::string& clock,
                     const std::string& renderer, const std::string& monkey, const std::string& preload,
                     const std::string& balance, const std::string& jobs, Options& options,
                     const CLI::App& cli) {
    if (cli.count("--frames")) {
        int64_t ticks = 0;
        if (auto error = checkTicks(frames, ticks); !error.empty()) return "--frames: " + error;
        options.frames = ticks;
    }
    if (cli.count("--device")) {
        if (auto error = checkDevice(device, options.deviceWidth, options.deviceHeight); !error.empty())
            return "--device: " + error;
        options.deviceGiven = true;
    }
    if (cli.count("--clock")) {
        int64_t seconds = 0;
        if (auto error = checkClock(clock, seconds); !error.empty()) return "--clock: " + error;
        options.clock = seconds;
    }
    if (cli.count("--preload")) {
        if (preload == "worker")
            options.preload = Preload::Worker;
        else if (preload == "launch")
            options.preload = Preload::Launch;
        else if (preload == "off")
            options.preload = Preload::Off;
        else
            return "--preload: expected 'worker', 'launch' or 'off', got " + inQuotes(preload);
    }
    if (cli.count("--renderer")) {
        if (renderer == "software")
            options.renderer = Renderer::Software;
        else if (renderer == "accelerated")
            options.renderer = Renderer::Accelerated;
        else if (renderer == "gles")
            options.renderer = Renderer::Gles;
        else
            return "--renderer: expected 'gles', 'accelerated' or 'software', got " + inQuotes(renderer);
    }
    if (cli.count("--monkey")) {
        auto value = parseWhole(monkey);
        if (!value) return "--monkey: expected a whole number as the seed, got " + inQuotes(monkey);
        if (!options.headless) return "--monkey: needs --headless";
        if (!options.frames) return "--monkey: needs --frames (the monkey never presses EXIT)";
        if (cli.count("--input")) return "--monkey: cannot be combined with --input";
        options.monkeySeed = static_cast<uint64_t>(*value);
        if (!options.clock) options.clock = kMonkeyClock;
    }
    if (cli.count("--replay")) {
        for (const char* other :
             {"--input", "--device", "--clock", "--save-dir", "--save-from", "--monkey", "--autoplay"})
            if (cli.count(other))
                return std::string("--replay: cannot be combined with ") + other +
                       " (the recording gives the device, the clock, the save and the input)";
    }
    if (cli.count("--autoplay")) {
        for (const char* other : {"--input", "--monkey"})
            if (cli.count(other)) return std::string("--autoplay: cannot be combined with ") + other;
    }
    if (cli.count("--balance")) {
        auto value = parseWhole(balance);
        if (!value || *value < 1 || *value > kMaxBalanceRuns)
            return "--balance: expected a number of runs from 1 to " + std::to_string(kMaxBalanceRuns) +
                   ", got " + inQuotes(balance);
        if (!cli.count("--out")) return "--balance: needs --out DIR";
        for (const char* other :
             {"--input", "--record", "--replay", "--monkey", "--autoplay", "--save-dir", "--save-from",
              "--run-report", "--dump-scene", "--dump-state", "--screenshot", "--frame-log", "--audio-out"})
            if (cli.count(other)) return std::string("--balance: cannot be combined with ") + other;
        options.balanceRuns = *value;
        options.headless = true;
    } else {
        for (const char* only : {"--out", "--profile", "--jobs"})
            if (cli.count(only)) return std::string(only) + ": only with --balance";
    }
    if (cli.count("--jobs")) {
        auto value = parseWhole(jobs);
        if (!value || *value < 1 || *value > 1024)
            return "--jobs: expected a number of processes from 1 to 1024, got " + inQuotes(jobs);
        options.jobs = *value;
    }
    if (cli.count("--run-report") && !options.headless) return "--run-report: needs --headless";
    const std::pair<const char*, const std::string*> paths[] = {{"--save-dir", &options.saveDir},
                                                                {"--res", &options.resDir},
                                                                {"--input", &options.inputFile},
                                                                {"--dump-scene", &options.dumpScene},
                                                                {"--dump-state", &options.dumpState},
                                                                {"--screenshot", &options.screenshot},
                                                                {"--frame-log", &options.frameLog},
                                                                {"--audio-out", &options.audioOut},
                                                                {"--record", &options.record},
                                                                {"--replay", &options.replay},
                                                                {"--save-from", &options.saveFrom},
                                                                {"--run-report", &options.runReport},
                                                                {"--out", &options.outDir}};
    for (auto [flag, value] : paths)
        if (cli.count(flag) && value->empty())
            return std::string(flag) + ": expected a path, got an empty one";
    return {};
}

} // namespace

CommandLineResult parseCommandLine(int argc, const char* const* argv) {
    CommandLineResult result;
    Options& options = result.options;
    std::string frames, device, clock, renderer, monkey, preload, balance, jobs;

    CLI::App cli{"Squad Run: a portrait arcade shooter. Without flags it opens a window.", "squadrun"};
    cli.set_version_flag("--version", std::string("squadrun ") + SQUADRUN_VERSION);
    cli.add_flag("--headless", options.headless, "Run without a display or audio device, 0.025 s per tick");
    cli.add_option("--frames", frames, "Run ticks 1..N, then exit 0")->type_name("N");
    cli.add_option("--device", device, "The physical surface in pixels (default 640x960)")->type_name("WxH");
    cli.add_option("--save-dir", options.saveDir, "Save folder, created when missing (default: per-user)")
        ->type_name("DIR");
    cli.add_option("--res", options.resDir, "Resource folder (default: res beside the program)")
        ->type_name("DIR");
    cli.add_option("--clock", clock, "Wall clock at tick 1 in seconds; +1 every 40 ticks (default: real)")
        ->type_name("S");
    cli.add_option("--input", options.inputFile, "Script of touches and keys by tick")->type_name("FILE");
    cli.add_option("--dump-scene", options.dumpScene, "Write the node tree as JSON after the last tick")
        ->type_name("FILE");
    cli.add_option("--dump-state", options.dumpState, "Write the game state as JSON after the last tick")
        ->type_name("FILE");
    cli.add_option("--screenshot", options.screenshot, "Write a PNG of the device size after the last tick")
        ->type_name("FILE");
    cli.add_option("--frame-log", options.frameLog,
                   "Write one CSV row per tick: tick, screen, update, draw-list and render+present "
                   "microseconds, draw calls, quads")
        ->type_name("FILE");
    cli.add_option("--audio-out", options.audioOut,
                   "Write what is heard as a 48 kHz 16-bit stereo WAV (headless: 1,200 frames a tick)")
        ->type_name("FILE");
    cli.add_flag("--mute", options.mute, "Play no sound");
    cli.add_option("--renderer", renderer,
                   "gles (our OpenGL ES 3 renderer), accelerated (SDL's OpenGL) or software; a window "
                   "without it: gles, or software where OpenGL draws on the CPU (headless: software)")
        ->type_name("NAME");
    cli.add_option("--preload", preload,
                   "When pictures and sounds are decoded: worker (on a thread while the menu idles; the "
                   "window's default), launch (all before the first tick) or off (when first used; the "
                   "headless default)")
        ->type_name("WHEN");
    cli.add_option("--monkey", monkey,
                   "Seeded random play with the game's invariants checked every tick (with --headless "
                   "and --frames; exit 3 and a replay script on a failure)")
        ->type_name("SEED");
    cli.add_option("--record", options.record,
                   "Write the run's input as a script (device, clock and starting save in its first "
                   "lines), flushed tick by tick")
        ->type_name("FILE");
    cli.add_option("--replay", options.replay,
                   "Play a recording with its device, its clock and a fresh copy of its save; runs to "
                   "its last tick unless --frames says otherwise")
        ->type_name("FILE");
    cli.add_flag("--autoplay", options.autoplay,
                 "A bot plays: steers clear of projectiles, picks up what it can, calls the air strike, "
                 "taps RETRY");
    cli.add_option("--save-from", options.saveFrom,
                   "Start from the upgrade levels of a profile file (in a temporary save folder unless "
                   "--save-dir names an empty one)")
        ->type_name("PROFILE");
    cli.add_option("--run-report", options.runReport,
                   "Write how the first battle went as JSON and stop when it is over (with --headless)")
        ->type_name("FILE");
    cli.add_option("--balance", balance,
                   "Play RUNS bot runs for each upgrade profile and write the balance report to --out "
                   "(each run stopped at --frames battle frames, default " +
                       std::to_string(kBalanceFrameLimit) + ")")
        ->type_name("RUNS");
    cli.add_option("--out", options.outDir, "The balance report's folder")->type_name("DIR");
    cli.add_option("--profile", options.profiles, "A further profile file for --balance (repeatable)")
        ->type_name("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option("--jobs", jobs, "Games at once for --balance (default: the processors)")->type_name("N");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = cli.help();
        result.exitCode = 0;
        return result;
    } catch (const CLI::CallForVersion& e) {
        result.output = std::string(e.what()) + "\n";
        result.exitCode = 0;
        return result;
    } catch (const CLI::ExtrasError& e) {
        // Usually a flag left without its value took the next flag as the value, and that flag's
        // value is what is left over: name the flag that lost its value.
        std::string message =
            validate(frames, device, clock, renderer, monkey, preload, balance, jobs, options, cli);
        if (message.empty()) message = e.what();
        result.error = "squadrun: " + message + "\nRun with --help for the flags.\n";
        result.exitCode = 2;
        return result;
    } catch (const CLI::ParseError& e) {
        result.error = std::string("squadrun: ") + e.what() + "\nRun with --help for the flags.\n";
        result.exitCode = 2;
        return result;
    } catch (const std::exception& e) {
        result.error = std::string("squadrun: ") + e.what() + "\n";
        result.exitCode = 2;
        return result;
    }
    if (auto message =
            validate(frames, device, clock, renderer, monkey, preload, balance, jobs, options, cli);
        !message.empty()) {
        result.error = "squadrun: " + message + "\n";
        result.exitCode = 2;
    }
    return result;
}

} // namespace app
