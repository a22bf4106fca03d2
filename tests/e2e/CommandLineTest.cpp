/*
 * Calls the command-line parser in-process and checks the three things it hands back: an exit
 * code, the texts for standard output and standard error, and the options it filled in. Two
 * helpers put a program name in front of the flags and share one parser; only the lab's passes the
 * extension that adds the tools' flags. An empty exit code means the program may go on and run, 2
 * a refused line, 0 help or version. The last test skips the helpers and builds the parser object
 * itself, to render the help at chosen widths.
 */
#include "CommandLine.h"
#include "Lab.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The lab program's command line: the game's flags and the tools'.
app::CommandLineResult parse(std::vector<const char*> args) {
    // The parser expects the program's name first, as in main, so the size is taken after the
    // insert. The vector ends without main's closing null pointer: the count alone marks the end.
    args.insert(args.begin(), "squadrun-lab");
    return app::parseCommandLine(static_cast<int>(args.size()), args.data(), app::labExtension().flags);
}

// The same call without the extension argument, so the parser has just the flags it brings itself.
app::CommandLineResult parseGame(std::vector<const char*> args) {
    args.insert(args.begin(), "squadrun");
    return app::parseCommandLine(static_cast<int>(args.size()), args.data());
}

// The player's program knows none of the lab's flags, and its help names none; the lab's help has them all.
TEST(CommandLine, TheLabsFlagsAreTheLabProgramsAlone) {
    // The "1" gives each flag a value, so a refusal cannot come from a missing one. An accepted
    // flag would leave the exit code empty, which does not compare equal to 2.
    for (const char* flag : {"--monkey", "--balance", "--out", "--profile", "--jobs"}) {
        auto game = parseGame({flag, "1"});
        EXPECT_EQ(game.exitCode, 2) << flag;
        EXPECT_NE(game.error.find(flag), std::string::npos) << game.error;
    }
    const std::string gameHelp = parseGame({"--help"}).output;
    const std::string labHelp = parse({"--help"}).output;
    for (const char* flag : {"--monkey", "--balance", "--jobs"}) {
        EXPECT_EQ(gameHelp.find(flag), std::string::npos) << flag;
        EXPECT_NE(labHelp.find(flag), std::string::npos) << flag;
    }
    EXPECT_NE(labHelp.find("--replay"), std::string::npos);
    auto ok = parseGame({"--headless", "--frames", "5", "--autoplay"});
    EXPECT_FALSE(ok.exitCode) << ok.error;
}

struct BadFlags {
    std::vector<const char*> args;
    const char* message; // a part of the message on standard error
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadFlags. Without it a failing row would be shown as raw bytes instead of its flags.
void PrintTo(const BadFlags& flags, std::ostream* os) {
    for (const char* arg : flags.args)
        *os << arg << ' ';
}

// An empty fixture with a suite name of its own: googletest does not let TEST_P cases with their
// own class share a suite with the plain CommandLine tests.
class CommandLineErrors : public testing::TestWithParam<BadFlags> {};

TEST_P(CommandLineErrors, ExitTwoNamingTheFlag) {
    auto result = parse(GetParam().args);
    // This asks only whether there is an exit code, and must stop the test if not, since the next
    // line dereferences it. A code of 0 passes here and fails there.
    ASSERT_TRUE(result.exitCode);
    EXPECT_EQ(*result.exitCode, 2);
    EXPECT_NE(result.error.find(GetParam().message), std::string::npos) << result.error;
    EXPECT_TRUE(result.output.empty());
}

// Each row holds the flags without the program's name and a piece of the expected message, so the
// rest of the wording may change freely. The limits are probed one step outside: 300x901 is too
// tall because 3 * 300 = 900, and the last name has 21 letters against a limit of 20. 1x4 breaks
// only the shape rule, yet its row looks for the range of the sides: one message states both
// rules. The --clock value of seventeen nines would fit in 64 bits, so the clock has a tighter
// limit than its digits alone would set.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    testing::Values(BadFlags{{"--bogus"}, "--bogus"}, BadFlags{{"stray"}, "stray"},
                    BadFlags{{"--frames"}, "--frames"},
                    BadFlags{{"--frames", "abc"}, "--frames: expected a whole"},
                    BadFlags{{"--frames=-5"}, "--frames: the number of ticks must not be negative"},
                    BadFlags{{"--frames", "1.5"}, "--frames: expected a whole"},
                    BadFlags{{"--frames", "99999999999999999999"}, "--frames: expected a whole"},
                    BadFlags{{"--frames", "3", "--frames", "4"}, "--frames"},
                    BadFlags{{"--device", "640"}, "--device: expected WIDTHxHEIGHT"},
                    BadFlags{{"--device", "640x"}, "--device: expected WIDTHxHEIGHT"},
                    BadFlags{{"--device", "x960"}, "--device: expected WIDTHxHEIGHT"},
                    BadFlags{{"--device=-640x960"}, "--device: expected WIDTHxHEIGHT"},
                    BadFlags{{"--device", "0x960"}, "--device: each side must be from 1"},
                    BadFlags{{"--device", "640x99999"}, "--device: each side must be from 1"},
                    BadFlags{{"--device", "16385x16385"}, "--device: each side must be from 1 to 16384"},
                    // Slivers: one step past 1:3 and 3:1 either way, and the extremes.
                    BadFlags{{"--device", "1x16384"}, "the shape (width over height) from 1:3 to 3:1"},
                    BadFlags{{"--device", "16384x1"}, "the shape (width over height) from 1:3 to 3:1"},
                    BadFlags{{"--device", "300x901"}, "the shape (width over height) from 1:3 to 3:1"},
                    BadFlags{{"--device", "901x300"}, "the shape (width over height) from 1:3 to 3:1"},
                    BadFlags{{"--device", "1x4"}, "--device: each side must be from 1 to 16384"},
                    BadFlags{{"--clock=-1"}, "--clock: the time must not be negative"},
                    BadFlags{{"--clock", "soon"}, "--clock: expected whole seconds"},
                    BadFlags{{"--clock", "99999999999999999"}, "--clock: expected whole seconds"},
                    BadFlags{{"--renderer", "opengl"}, "--renderer: expected 'gles', 'accelerated'"},
                    BadFlags{{"--save-dir", ""}, "--save-dir: expected a path"},
                    BadFlags{{"--input="}, "--input"},
                    // A value left out mid-line: the next flag is taken as the value, and the
                    // message names the flag that lost it rather than whatever was left over.
                    BadFlags{{"--device", "--frames", "3"}, "--device: expected WIDTHxHEIGHT"},
                    BadFlags{{"--frames", "--save-dir", "/tmp/x"}, "--frames: expected a whole"},
                    BadFlags{{"--frames", "--mute"}, "--frames: expected a whole"},
                    BadFlags{{"--preload", "soon"}, "--preload: expected 'worker', 'launch' or 'off'"},
                    BadFlags{{"--clock", "0x10"}, "--clock: expected whole seconds"},
                    // What one flag asks of another.
                    BadFlags{{"--balance", "5"}, "--balance: needs --out DIR"},
                    BadFlags{{"--balance", "0", "--out", "o"}, "--balance: expected a number of runs from 1"},
                    BadFlags{{"--balance", "5", "--out", "o", "--jobs", "0"}, "--jobs: expected a number of"},
                    BadFlags{{"--balance", "5", "--out", "o", "--record", "r"},
                             "--balance: cannot be combined with --record"},
                    BadFlags{{"--jobs", "2"}, "--jobs: only with --balance"},
                    BadFlags{{"--autoplay", "--input", "i"}, "--autoplay: cannot be combined with --input"},
                    BadFlags{{"--run-report", "r.json"}, "--run-report: needs --headless"},
                    BadFlags{{"--daily", "--save-from", "p"}, "--daily: cannot be combined with"},
                    BadFlags{{"--daily", "--replay", "r"}, "--daily: cannot be combined with --replay"},
                    BadFlags{{"--submit", "http://h:1"}, "--submit: needs --name"},
                    BadFlags{{"--submit", "h:1", "--name", "a"}, "--submit: expected the server's"},
                    BadFlags{{"--submit", "http://", "--name", "a"}, "--submit: the address names no"},
                    BadFlags{{"--submit", "http://h/x?y", "--name", "a"}, "--submit: the address holds"},
                    BadFlags{{"--name", "ann"}, "--name: needs --submit"},
                    BadFlags{{"--submit", "http://h:1", "--name", ""}, "--name: the name is empty"},
                    BadFlags{{"--submit", "http://h:1", "--name", "<b>"}, "--name: the name may not hold"},
                    BadFlags{{"--submit", "http://h:1", "--name", "abcdefghijklmnopqrstu"}, "than 20"}));

// Read as octal, 010 would give 8 and 0100 would give 64, while 08 would be no number at all.
TEST(CommandLine, NumbersAreDecimalWhateverTheirLeadingZeros) {
    auto result = parse({"--headless", "--frames", "010", "--clock", "0100", "--monkey", "08"});
    ASSERT_FALSE(result.exitCode) << result.error;
    EXPECT_EQ(result.options.frames, 10);
    EXPECT_EQ(result.options.clock, 100);
    EXPECT_EQ(result.options.monkeySeed, 8u);
}

// The inside of the limits whose outside the error table probes; both shape bounds are inclusive,
// so 300x900 runs where 300x901 does not. For the tallest device 16384 / 3 is 5461.33, which makes
// 5462 the narrowest width accepted: 3 * 5462 = 16386 covers the height, 3 * 5461 = 16383 does
// not.
TEST(CommandLine, DevicesAtTheEdgesOfTheAcceptedRangeRun) {
    const std::vector<std::pair<const char*, std::pair<int, int>>> cases = {{"1x1", {1, 1}},
                                                                            {"1x3", {1, 3}},
                                                                            {"3x1", {3, 1}},
                                                                            {"300x900", {300, 900}},
                                                                            {"900x300", {900, 300}},
                                                                            {"16384x16384", {16384, 16384}},
                                                                            {"5462x16384", {5462, 16384}}};
    for (const auto& [device, size] : cases) {
        auto result = parse({"--device", device});
        EXPECT_FALSE(result.exitCode) << device << ": " << result.error;
        EXPECT_EQ(result.options.deviceWidth, size.first) << device;
        EXPECT_EQ(result.options.deviceHeight, size.second) << device;
    }
}

TEST(CommandLine, DefaultsWithoutFlags) {
    auto result = parse({});
    EXPECT_FALSE(result.exitCode);
    const auto& o = result.options;
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.frames);
    EXPECT_EQ(o.deviceWidth, 640);
    EXPECT_EQ(o.deviceHeight, 960);
    EXPECT_FALSE(o.clock);
    // An empty --save-dir is refused, so an empty string here can only mean that the flag was not
    // given.
    EXPECT_TRUE(o.saveDir.empty());
    EXPECT_FALSE(o.renderer);
}

TEST(CommandLine, EveryFlagIsRead) {
    // The values differ from the defaults and the file names from each other, so a flag that is
    // dropped or stored in the wrong field shows. The flags must also be allowed together:
    // --autoplay, for one, would be refused beside --input. Zero is the lowest count --frames
    // takes.
    auto result =
        parse({"--headless", "--frames",     "0",          "--device",     "720x1280",   "--save-dir",
               "s",          "--res",        "r",          "--clock",      "1700000000", "--input",
               "i.txt",      "--dump-scene", "a.json",     "--dump-state", "b.json",     "--screenshot",
               "c.png",      "--mute",       "--renderer", "software",     "--preload",  "launch"});
    ASSERT_FALSE(result.exitCode) << result.error;
    const auto& o = result.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.deviceWidth, 720);
    EXPECT_EQ(o.deviceHeight, 1280);
    EXPECT_EQ(o.saveDir, "s");
    EXPECT_EQ(o.resDir, "r");
    EXPECT_EQ(o.clock, 1700000000);
    EXPECT_EQ(o.inputFile, "i.txt");
    EXPECT_EQ(o.dumpScene, "a.json");
    EXPECT_EQ(o.dumpState, "b.json");
    EXPECT_EQ(o.screenshot, "c.png");
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.renderer, app::Renderer::Software);
    EXPECT_EQ(o.preload, app::Preload::Launch);
}

TEST(CommandLine, HelpAndVersionExitZeroOnStandardOutput) {
    auto help = parse({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--dump-state"), std::string::npos);
    auto version = parse({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // A search from the end limited to position 0 is a prefix test. The space matters: parse names
    // the program "squadrun-lab", and the version must not begin with that.
    EXPECT_EQ(version.output.rfind("squadrun ", 0), 0u) << version.output;
}

} // namespace

namespace {

// --help wraps its descriptions at the width it is given (the terminal's), losing no word of them.
TEST(CommandLine, HelpWrapsAtTheWidthAndKeepsEveryWord) {
    // Splits at spaces and line breaks and drops empty pieces, so indentation and wrapping leave
    // no trace in the result. The space added to the text pushes out the last word.
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::string word;
        for (char c : text + " ") {
            if (c == ' ' || c == '\n') {
                if (!word.empty()) out.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return out;
    };
    app::Options options;
    auto cli = app::makeCommandLine(options);
    // The same function that parse passes on is called directly here, so the lab's descriptions
    // are wrapped too.
    app::labExtension().flags(*cli, options);
    const auto unwrapped = words(app::helpText(*cli, 1000));
    for (size_t width : {50u, 80u, 132u}) {
        const std::string text = app::helpText(*cli, width);
        // The lists are compared in order, so a word that is repeated, split or moved fails as
        // well as a lost one.
        EXPECT_EQ(words(text), unwrapped) << width;
        size_t start = 0;
        // Walks the text line by line; a last line without a line break ends at the end of the
        // text. The length is counted in bytes, and a line of exactly the given width passes.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            EXPECT_LE(end - start, width) << text.substr(start, end - start);
            start = end + 1;
        }
    }
}

} // namespace
