// A recording's header as the replay reads it: a command line written down, checked as the flags are.
#include "Recording.h"
#include "CommandLine.h"
#include "InputScript.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Builds a complete seven-line recording in which the three arguments land on fixed lines: device
// on 3, clock on 4, end on 7. HeaderValues expects errors at those numbers, so adding or moving a
// line here means changing them there too. The one command sits at tick 10, so an end below 10 is
// refused for its order as well.
std::string recording(const std::string& device, const std::string& clock, const std::string& end) {
    return "# squadrun recording\n# format 2\n# device " + device + "\n# clock " + clock +
           "\n# save none\n10 tap 320 768\n# end " + end + "\n";
}

struct SharedValue {
    const char* flag; // the command line's flag
    const char* value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SharedValue. Without it a failing case would be shown as the raw bytes of two pointers.
void PrintTo(const SharedValue& v, std::ostream* os) {
    *os << v.flag << ' ' << v.value;
}

class HeaderValues : public testing::TestWithParam<SharedValue> {};

// What --device, --clock and --frames refuse, the header's device, clock and end refuse too, at its line.
TEST_P(HeaderValues, AreRefusedWhereTheFlagsAre) {
    const SharedValue& v = GetParam();
    // Laid out like argv, with the program name first, so the flag under test is read from index
    // 1.
    const std::vector<const char*> args = {"squadrun", v.flag, v.value};
    const auto flags = app::parseCommandLine(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(flags.exitCode, 2) << flags.error;
    const std::string flag = v.flag;
    // Only the field that matches the flag gets the bad value; the others keep good ones, so an
    // error can come from no other line. The default end of 12 lies after the tap at tick 10.
    const std::string text =
        recording(flag == "--device" ? v.value : "640x960", flag == "--clock" ? v.value : "1700000000",
                  flag == "--frames" ? v.value : "12");
    const auto header = app::parseRecordingHeader(text, "rec.txt");
    EXPECT_FALSE(header.header);
    const int line = flag == "--device" ? 3 : flag == "--clock" ? 4 : 7;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // "--clock" with "soon" must give an error beginning "rec.txt:4: ".
    EXPECT_EQ(header.error.rfind("rec.txt:" + std::to_string(line) + ": ", 0), 0u) << header.error;
}

// The two long numbers fail differently: the clock's 17 digits still fit a signed 64-bit integer,
// so only a range check can refuse them, while the 20 digits for --frames overflow it.
INSTANTIATE_TEST_SUITE_P(Table, HeaderValues,
                         testing::Values(SharedValue{"--device", "0x960"}, SharedValue{"--device", "1x4"},
                                         SharedValue{"--device", "16385x16385"},
                                         SharedValue{"--device", "300x901"}, SharedValue{"--device", "640"},
                                         SharedValue{"--clock", "-1"},
                                         SharedValue{"--clock", "99999999999999999"},
                                         SharedValue{"--clock", "soon"}, SharedValue{"--frames", "-5"},
                                         SharedValue{"--frames", "1.5"},
                                         SharedValue{"--frames", "99999999999999999999"}));

TEST(RecordingHeader, ItsShapeIsCheckedLineByLine) {
    const std::string start = "# squadrun recording\n# format 2\n";
    const std::string rest = "# device 640x960\n# clock 5\n# save none\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10 tap 5 5\n", "rec.txt:1: not a recording"},
        {"# squadrun recording\n# format 3\n" + rest, "rec.txt:2: a recording of format 3"},
        {"# squadrun recording\n# format 1\n" + rest, "rec.txt:2: expected 'format N'"},
        {start + "# format 2\n" + rest, "rec.txt:3: the format is given twice"},
        {start + rest + "# device 720x1280\n", "rec.txt:6: the device is given twice"},
        {start + rest + "# save-base64 AAAA\n", "rec.txt:6: the save is given twice"},
        {start + rest + "3 tap 5 5\n# clock 9\n", "rec.txt:7: 'clock' belongs in the header"},
        {start + rest + "3 tap 5 5\n# end 3\n# a note\n4 tap 5 5\n",
         "rec.txt:9: a command after the recording's end"},
        {start + rest + "3 tap 5 5\n# end 3\n# end 4\n", "rec.txt:8: the end is given twice"},
        {start + rest + "9 tap 5 5\n# end 3\n",
         "rec.txt:7: the end tick 3 comes before the last command's, 9"},
        {start + "# clock 5\n# save none\n", "the recording names no device"},
        {start + "# device 640x960\n# clock 5\n# save-base64 A\n", "the recorded save is not valid base64"},
    };
    // The expected text is only a part of the error. The last two cases carry no line number,
    // since a missing device has no line to point at.
    for (const auto& [text, message] : cases) {
        const auto header = app::parseRecordingHeader(text, "rec.txt");
        EXPECT_FALSE(header.header) << text;
        EXPECT_NE(header.error.find(message), std::string::npos) << text << "\n-> " << header.error;
    }
}

TEST(RecordingHeader, AnOlderOrCutShortRecordingPlaysWithANotice) {
    // The last command is at tick 7 and the end at 9, so the two ticks can't be confused in the
    // checks below.
    const std::string body = "# device 640x960\n# clock 5\n# save none\n3 tap 5 5\n7 key back\n";
    const auto whole =
        app::parseRecordingHeader("# squadrun recording\n# format 2\n" + body + "# end 9\n", "r");
    ASSERT_TRUE(whole.header) << whole.error;
    EXPECT_TRUE(whole.notices.empty());
    EXPECT_EQ(whole.header->endTick, 9);

    // Leaving the format line out is what makes a recording format 1; the table above shows that
    // writing "# format 1" is refused.
    const auto older = app::parseRecordingHeader("# squadrun recording\n" + body + "# end 9\n", "r");
    ASSERT_TRUE(older.header) << older.error;
    EXPECT_EQ(older.header->format, 1);
    ASSERT_EQ(older.notices.size(), 1u);
    EXPECT_NE(older.notices[0].find("format 1"), std::string::npos);

    // The three leading bytes are a UTF-8 byte order mark, which must not hide the first line. The
    // last hex escape stops at '#' because that is no hex digit. With no end line, endTick stays
    // empty and the last command's tick, 7, is reported instead.
    const auto cut = app::parseRecordingHeader("\xEF\xBB\xBF# squadrun recording\n# format 2\n" + body, "r");
    ASSERT_TRUE(cut.header) << cut.error;
    EXPECT_FALSE(cut.header->endTick);
    EXPECT_EQ(cut.header->lastCommandTick, 7);
    ASSERT_EQ(cut.notices.size(), 1u);
    EXPECT_NE(cut.notices[0].find("no '# end' line: the recording was cut short"), std::string::npos);
    EXPECT_NE(cut.notices[0].find("tick 7"), std::string::npos);
}

// The recorder's own file: the header reads back, every byte of the save survives, and a path that holds
// line breaks stays on its comment line instead of becoming input.
TEST(Recorder, ItsHeaderReadsBackAndAPathNeverBecomesInput) {
    // The process ID keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("squadrun-recorder-test-" + std::to_string(::getpid()));
    // One folder whose name spans several lines. Written raw into the file, it would add a tap, a
    // second device and an early end.
    fs::create_directories(dir / "a\n10 tap 320 768\n# device 1x1\n# end 0\nb");
    const fs::path file = dir / "a\n10 tap 320 768\n# device 1x1\n# end 0\nb" / "rec.txt";
    // All 256 byte values, zero and line breaks included. The counter is an int because an 8-bit
    // one could never reach 256.
    std::string save;
    for (int byte = 0; byte < 256; ++byte)
        save += static_cast<char>(byte);
    app::Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(file.string(), 720, 1280, 1700000000, save, error)) << error;
    // Closing comes before the file is read back, and its tick is what the header later returns as
    // endTick.
    ASSERT_TRUE(recorder.close(40, error)) << error;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    const auto header = app::parseRecordingHeader(text.str(), file.string());
    ASSERT_TRUE(header.header) << header.error;
    EXPECT_TRUE(header.notices.empty());
    EXPECT_EQ(header.header->format, app::kRecordingFormat);
    EXPECT_EQ(header.header->deviceWidth, 720);
    EXPECT_EQ(header.header->deviceHeight, 1280);
    EXPECT_EQ(header.header->clock, 1700000000);
    EXPECT_EQ(header.header->save, save);
    EXPECT_EQ(header.header->endTick, 40);
    // The same text goes through the input script's parser, to which the header lines are
    // comments. No command was recorded, so a single one here could only have come from the path.
    const auto script = app::parseInputScript(text.str(), "rec.txt");
    ASSERT_TRUE(script.script) << script.error;
    EXPECT_TRUE(script.script->commands.empty()) << "the path's lines became input";
    // The doubled backslashes stand for a backslash and the letter n in the file: the breaks are
    // written as two visible characters, which keeps the whole path on the replay line.
    EXPECT_NE(text.str().find("# replay: squadrun --replay " + dir.string() +
                              "/a\\n10 tap 320 768\\n# device 1x1\\n# end 0\\nb/rec.txt"),
              std::string::npos)
        << text.str();
    fs::remove_all(dir);
}

} // namespace
