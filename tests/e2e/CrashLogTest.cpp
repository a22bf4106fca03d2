/*
 * Feeds the crash log input tick by tick, asks it for the text it would leave after a signal, and
 * compares that text with what a recording must hold. A header is set first, then ticks are
 * appended in rising order. The last test covers the quoting of the command line on its own.
 */
#include "CrashLog.h"
#include "Recording.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

std::string tickLine(int64_t tick) {
    return std::to_string(tick) + " move 1 " + std::to_string(tick % 640) + " 200\n";
}

// The crash file keeps the last ten minutes of input, whatever the run's length, through the
// compactions that give forgotten bytes back; what it holds is a recording the replay reads.
TEST(CrashLog, KeepsTheLastTenMinutesOfInputAndStaysARecording) {
    app::CrashLog log;
    log.setHeader(app::recordingHeader({"crash file of squadrun test"}, 640, 960, 1700000000, std::nullopt));
    constexpr int64_t kTicks = app::CrashLog::kCrashWindowTicks * 3 + 17;
    // Two equal lines per tick would expose a window cut through the middle of a tick; every third
    // tick has none, yet still counts.
    for (int64_t tick = 1; tick <= kTicks; ++tick)
        log.append(tick, tick % 3 == 0 ? std::string() : tickLine(tick) + tickLine(tick));
    const std::string text = log.crashFileText(SIGSEGV);
    const int64_t first = kTicks - app::CrashLog::kCrashWindowTicks + 1;
    EXPECT_EQ(log.firstKeptTick(), first);
    // The first tick of the window with lines, and nothing before it.
    const int64_t firstWithLines = first % 3 == 0 ? first + 1 : first;
    const std::string firstLine = tickLine(firstWithLines);
    const size_t at = text.find("# save none\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(
        text.substr(at + 12, 200)
            .rfind("# only the last ten minutes of input are kept: a replay from the save above may part", 0),
        0u)
        << text.substr(at, 300);
    EXPECT_NE(text.find("\n" + firstLine + firstLine), std::string::npos);
    EXPECT_EQ(text.find("\n" + tickLine(firstWithLines - 1)), std::string::npos);
    // The tick just before the window may have had no lines. Of the two ticks looked for, at least
    // one had some, so a window that starts too early is caught.
    EXPECT_EQ(text.find("\n" + tickLine(first - 2)), std::string::npos);
    const std::string tail = tickLine(kTicks - 1) + tickLine(kTicks - 1) + tickLine(kTicks) +
                             tickLine(kTicks) + "# crashed at tick " + std::to_string(kTicks) +
                             " (SIGSEGV)\n# end " + std::to_string(kTicks) + "\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    auto header = app::parseRecordingHeader(text, "crash.txt");
    ASSERT_TRUE(header.header) << header.error;
    EXPECT_EQ(header.header->endTick, kTicks);
    EXPECT_EQ(header.header->clock, 1700000000);
}

// The last tick is empty and still sets the crash and end ticks to 3.
TEST(CrashLog, AShortRunKeepsEverythingAndSaysNothingWasDropped) {
    app::CrashLog log;
    log.setHeader(app::recordingHeader({}, 720, 1280, 5, std::string("<map />")));
    log.append(1, "");
    log.append(2, tickLine(2));
    log.append(3, "");
    const std::string text = log.crashFileText(SIGABRT);
    EXPECT_EQ(text,
              "# squadrun recording\n# format 2\n# device 720x1280\n# clock 5\n# save-base64 PG1hcCAvPg==\n" +
                  tickLine(2) + "# crashed at tick 3 (SIGABRT)\n# end 3\n");
}

TEST(CrashLog, TheCommandLineReadsBackAsTheSameWords) {
    const char* argv[] = {"squadrun", "--input", "my run.txt", "--save-dir", "it's", "a\nb", ""};
    // A quote inside a word closes the quoting, adds an escaped quote and reopens it. The line
    // break is written as an escape, so the text stays on one line, and the empty word needs '' or
    // it would vanish.
    EXPECT_EQ(app::commandLineText(7, argv),
              "squadrun --input 'my run.txt' --save-dir 'it'\\''s' 'a'$'\\n''b' ''");
}

} // namespace
