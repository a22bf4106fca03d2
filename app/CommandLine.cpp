#include "CommandLine.h"

#include "FileText.h"
#include "Submission.h"
#include "ValueChecks.h"

#include <CLI/CLI.hpp>

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#ifndef SQUADRUN_VERSION
// Used when the build doesn't define a version.
#define SQUADRUN_VERSION "0.0.0"
#endif

namespace app {

// A whole number from `low` to `high`, handed on in plain decimal (CLI11 itself would read a leading 0
// as octal). `expected` completes "expected ..."; `negative`, when given, is the message for a number
// written with a minus sign, which is otherwise just not a whole number.
CLI::Validator wholeNumber(int64_t low, int64_t high, const std::string& expected,
                           const std::string& negative) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            if (!negative.empty() && looksNegative(text)) return negative + ", got " + inQuotes(text);
            auto value = parseWhole(text);
            if (!value || *value < low || *value > high)
                return "expected " + expected + ", got " + inQuotes(text);
            text = std::to_string(*value);
            return {};
        },
        "");
}

namespace {

// One of a few names, handed on as its enum's number (which CLI11 turns into the enum). The message
// lists the names in the table's order.
template <typename Enum> CLI::Validator oneOf(std::vector<std::pair<std::string, Enum>> names) {
    std::string expected;
    for (size_t i = 0; i < names.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + inQuotes(names[i].first);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            for (const auto& [name, value] : names)
                if (name == text) {
                    text = std::to_string(static_cast<std::underlying_type_t<Enum>>(value));
                    return {};
                }
            return "expected " + expected + ", got " + inQuotes(text);
        },
        "");
}

} // namespace

const CLI::Validator& pathValue() {
    static const CLI::Validator check(
        [](std::string& text) -> std::string {
            return text.empty() ? "expected a path, got an empty one" : "";
        },
        "");
    return check;
}

namespace {

const CLI::Validator& kPath = pathValue();

// A check a recording's header shares with the command line (ValueChecks.h), as CLI11's validator: the
// value is handed on in plain decimal.
CLI::Validator shared(std::string (*check)(std::string_view, int64_t&)) {
    return CLI::Validator(
        [check](std::string& text) -> std::string {
            int64_t value = 0;
            if (auto error = check(text, value); !error.empty()) return error;
            text = std::to_string(value);
            return {};
        },
        "");
}

// Words of `text` in lines of at most `width` characters (a longer word gets a line of its own).
std::vector<std::string> wrapWords(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// CLI11's layout (a column of flags, their descriptions beside them) with the descriptions wrapped to
// the terminal's width instead of running on.
class WrappingFormatter final : public CLI::Formatter {
public:
    explicit WrappingFormatter(size_t totalWidth) : width(totalWidth) {}

    std::string make_option(const CLI::Option* opt, bool positional) const override {
        std::string out = "  " + make_option_name(opt, positional) + make_option_opts(opt);
        const size_t column = get_column_width();
        const auto lines = wrapWords(make_option_desc(opt), width > column + 20 ? width - column : 20);
        if (lines.empty()) return out + "\n";
        out += out.size() >= column ? "\n" + std::string(column, ' ') : std::string(column - out.size(), ' ');
        for (size_t i = 0; i < lines.size(); ++i)
            out += (i ? "\n" + std::string(column, ' ') : std::string()) + lines[i];
        return out + "\n";
    }

    std::string make_description(const CLI::App* app) const override {
        std::string out;
        for (const auto& line : wrapWords(app->get_description(), width))
            out += line + "\n";
        return out.empty() ? out : out + "\n";
    }

private:
    size_t width;
};

// What one flag asks of the others: each flag of `needs` given too (the text after it completes the
// message), none of `excludes`. Checked in this order after the values themselves.
struct FlagRule {
    const char* flag;
    std::vector<std::pair<const char*, const char*>> needs;
    std::vector<const char*> excludes;
    const char* why = ""; // appended to a "cannot be combined" message
};

const std::vector<FlagRule>& flagRules() {
    static const std::vector<FlagRule> rules = {
        {"--monkey", {{"--headless", ""}, {"--frames", " (the monkey never presses EXIT)"}}, {"--input"}},
        {"--replay",
         {},
         {"--input", "--device", "--clock", "--save-dir", "--save-from", "--monkey", "--autoplay"},
         " (the recording gives the device, the clock, the save and the input)"},
        {"--autoplay", {}, {"--input", "--monkey"}},
        {"--balance",
         {{"--out", " DIR"}},
         {"--input", "--record", "--replay", "--monkey", "--autoplay", "--save-dir", "--save-from",
          "--run-report", "--dump-scene", "--dump-state", "--screenshot", "--frame-log", "--audio-out"}},
        {"--run-report", {{"--headless", ""}}, {}},
        // --daily plays from a save of its own: a --save-dir beside it (the page always names one) keeps its
        // save untouched.
        {"--daily", {}, {"--replay", "--save-from", "--monkey", "--balance"}},
        {"--submit",
         {{"--name", " (the player's name on the boards)"}},
         {"--replay", "--monkey", "--balance"}},
        {"--name", {{"--submit", ""}}, {}},
    };
    return rules;
}

// The flags that mean something only beside --balance.
constexpr const char* kBalanceOnly[] = {"--out", "--profile", "--jobs"};

// A flag of this program that was given. The rules name the lab program's flags too: in the game, which
// has none of them, they are never given.
bool given(const CLI::App& cli, const char* flag) {
    const CLI::Option* option = cli.get_option_no_throw(flag);
    return option && option->count() > 0;
}

// The first rule a given flag breaks, as a message; empty when none is broken.
std::string checkFlagRules(const CLI::App& cli) {
    for (const auto& rule : flagRules()) {
        if (!given(cli, rule.flag)) continue;
        for (const auto& [other, more] : rule.needs)
            if (!given(cli, other)) return std::string(rule.flag) + ": needs " + other + more;
        for (const char* other : rule.excludes)
            if (given(cli, other))
                return std::string(rule.flag) + ": cannot be combined with " + other + rule.why;
    }
    if (!given(cli, "--balance"))
        for (const char* only : kBalanceOnly)
            if (given(cli, only)) return std::string(only) + ": only with --balance";
    return {};
}

} // namespace

std::unique_ptr<CLI::App> makeCommandLine(Options& options) {
    auto app = std::make_unique<CLI::App>(
        "Squad Run: a portrait arcade shooter. Without flags it opens a window.", "squadrun");
    CLI::App& cli = *app;
    cli.set_version_flag("--version", std::string("squadrun ") + SQUADRUN_VERSION);
    cli.add_flag("--headless", options.headless, "Run without a display or audio device, 0.025 s per tick");
    cli.add_option_function<int64_t>(
           "--frames", [&options](const int64_t& n) { options.frames = n; }, "Run ticks 1..N, then exit 0")
        ->type_name("N")
        ->transform(shared(checkTicks));
    cli.add_option_function<std::string>(
           "--device",
           [&options](const std::string& text) {
               // The check below let only a sound one by.
               options.deviceGiven = checkDevice(text, options.deviceWidth, options.deviceHeight).empty();
           },
           "The physical surface in pixels (default 640x960)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                int width = 0, height = 0;
                return checkDevice(text, width, height);
            },
            ""));
    cli.add_option("--save-dir", options.saveDir, "Save folder, created when missing (default: per-user)")
        ->type_name("DIR")
        ->check(kPath);
    cli.add_option("--res", options.resDir, "Resource folder (default: res beside the program)")
        ->type_name("DIR")
        ->check(kPath);
    cli.add_option_function<int64_t>(
           "--clock", [&options](const int64_t& s) { options.clock = s; },
           "Wall clock at tick 1 in seconds; +1 every 40 ticks (default: real)")
        ->type_name("S")
        ->transform(shared(checkClock));
    cli.add_option("--input", options.inputFile, "Script of touches and keys by tick")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--dump-scene", options.dumpScene, "Write the node tree as JSON after the last tick")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--dump-state", options.dumpState, "Write the game state as JSON after the last tick")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--screenshot", options.screenshot, "Write a PNG of the device size after the last tick")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--frame-log", options.frameLog,
                   "Write one CSV row per tick: tick, screen, update, draw-list and render+present "
                   "microseconds, draw calls, quads")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--audio-out", options.audioOut,
                   "Write what is heard as a 48 kHz 16-bit stereo WAV (headless: 1,200 frames a tick)")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_flag("--mute", options.mute, "Play no sound");
    cli.add_flag("--verbose", options.verbose,
                 "Print the debug lines and the video and sound drivers' own messages too (as "
                 "SQUADRUN_VERBOSE=1 does); without it only real problems are printed");
    cli.add_option_function<Renderer>(
           "--renderer", [&options](const Renderer& r) { options.renderer = r; },
           "gles (our OpenGL ES 3 renderer), accelerated (SDL's OpenGL) or software; a window "
           "without it: gles, or software where OpenGL draws on the CPU (headless: software)")
        ->type_name("NAME")
        ->transform(oneOf<Renderer>({{"gles", Renderer::Gles},
                                     {"accelerated", Renderer::Accelerated},
                                     {"software", Renderer::Software}}));
    cli.add_option_function<Preload>(
           "--preload", [&options](const Preload& p) { options.preload = p; },
           "When pictures and sounds are decoded: worker (what the next screens need, on a thread, "
           "and released when no screen needs it; the window's default), launch (all before the "
           "first tick) or off (when first used; the headless default)")
        ->type_name("WHEN")
        ->transform(oneOf<Preload>(
            {{"worker", Preload::Worker}, {"launch", Preload::Launch}, {"off", Preload::Off}}));
    cli.add_option("--record", options.record,
                   "Write the run's input as a script (device, clock and starting save in its first "
                   "lines), flushed tick by tick")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_option("--replay", options.replay,
                   "Play a recording with its device, its clock and a fresh copy of its save; runs to "
                   "its last tick unless --frames says otherwise")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_flag("--autoplay", options.autoplay,
                 "A bot plays: steers clear of projectiles, picks up what it can, calls the air strike, "
                 "taps RETRY");
    cli.add_option("--save-from", options.saveFrom,
                   "Start from the upgrade levels of a profile file (in a temporary save folder unless "
                   "--save-dir names an empty one)")
        ->type_name("PROFILE")
        ->check(kPath);
    cli.add_option("--run-report", options.runReport,
                   "Write how the first battle went as JSON and stop when it is over (with --headless)")
        ->type_name("FILE")
        ->check(kPath);
    cli.add_flag("--daily", options.daily,
                 "The daily run: the day's clock (its midnight, UTC; --clock picks the day), every upgrade "
                 "at level 1, straight into the battle, in a save folder of its own");
    cli.add_option("--submit", options.submitTo,
                   "Send the run to the board server at URL when its first battle is over (with --name); "
                   "offline it waits and goes at a later start")
        ->type_name("URL")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                auto why = boardUrlProblem(text);
                return why.empty() ? why : why + ", got " + inQuotes(text);
            },
            ""));
    cli.add_option("--name", options.playerName, "Your name on the boards (1 to 20 printable characters)")
        ->type_name("NAME")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                auto why = boardNameProblem(text);
                return why.empty() ? why : why + ", got " + inQuotes(text);
            },
            ""));
    return app;
}

size_t helpWidth() {
    // As most tools do: COLUMNS when it is set, else the terminal's width, else 80.
    if (const char* columns = std::getenv("COLUMNS"))
        if (auto n = parseWhole(columns); n && *n >= 20 && *n <= 1000) return static_cast<size_t>(*n);
#ifdef TIOCGWINSZ
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
#endif
    return 80;
}

std::string helpText(CLI::App& cli, size_t width) {
    cli.formatter(std::make_shared<WrappingFormatter>(width));
    return cli.help();
}

CommandLineResult parseCommandLine(int argc, const char* const* argv, const FlagExtension& extraFlags) {
    CommandLineResult result;
    Options& options = result.options;
    auto cli = makeCommandLine(options);
    if (extraFlags) extraFlags(*cli, options);
    try {
        cli->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = helpText(*cli, helpWidth());
        result.exitCode = 0;
        return result;
    } catch (const CLI::CallForVersion& e) {
        result.output = std::string(e.what()) + "\n";
        result.exitCode = 0;
        return result;
    } catch (const CLI::ParseError& e) {
        // A value that fails its flag's check is named by that flag ("--frames: expected ..."), and so is
        // a flag left without its value that took the next flag as its value: the check sees the other
        // flag's name, so the message names the flag that lost its value.
        result.error = std::string("squadrun: ") + e.what() + "\nRun with --help for the flags.\n";
        result.exitCode = 2;
        return result;
    } catch (const std::exception& e) {
        result.error = std::string("squadrun: ") + e.what() + "\n";
        result.exitCode = 2;
        return result;
    }
    if (auto message = checkFlagRules(*cli); !message.empty()) {
        result.error = "squadrun: " + message + "\n";
        result.exitCode = 2;
        return result;
    }
    if (options.monkeySeed && !options.clock) options.clock = kMonkeyClock;
    if (options.balanceRuns) options.headless = true;
    return result;
}

} // namespace app
