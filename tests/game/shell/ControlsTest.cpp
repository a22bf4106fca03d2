// The game's controls table and the player's settings file over it: good lines rebind, bad lines are
// named FILE:LINE and left out, and nothing a file holds stops the game from starting.
#include "shell/Controls.h"

#include "platform/sdl/SdlInput.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::string_literals;
using eng::ControlAction;
using eng::InputKey;

// The first member marks the back action; false together with a key makes a control act as that
// key.
ControlAction key(InputKey k) {
    return ControlAction{false, k};
}
// Back is an action of its own and not a key, so only the marker is set.
const ControlAction kBack{true};

TEST(Controls, TheDefaultsAreTheKeysTheReadmeLists) {
    const eng::ControlBindings table = controls::defaults();
    // Control names are plain strings, so a misspelt default would compile. This holds the
    // built-in table to the same check that apply uses on a player's lines.
    for (const auto& [control, action] : table.all())
        EXPECT_TRUE(eng::SdlInput::knowsControl(control)) << control;
    // A sample of the table, not the whole of it; the size check at the end notices when a binding
    // outside this list is added or dropped.
    const std::pair<const char*, ControlAction> listed[] = {{"key left", key(InputKey::Left)},
                                                            {"key a", key(InputKey::Left)},
                                                            {"pad dpleft", key(InputKey::Left)},
                                                            {"key d", key(InputKey::Right)},
                                                            {"key w", key(InputKey::Up)},
                                                            {"key s", key(InputKey::Down)},
                                                            {"key return", key(InputKey::Enter)},
                                                            {"key space", key(InputKey::Space)},
                                                            {"key tab", key(InputKey::Tab)},
                                                            {"pad a", key(InputKey::GamepadA)},
                                                            {"pad y", key(InputKey::GamepadY)},
                                                            {"key escape", kBack},
                                                            {"key p", kBack},
                                                            {"pad start", kBack}};
    for (const auto& [control, action] : listed) {
        const ControlAction* bound = table.find(control);
        // find gives null for an unbound control, so the test must stop here before the pointer is
        // followed.
        ASSERT_NE(bound, nullptr) << control;
        EXPECT_EQ(*bound, action) << control;
    }
    EXPECT_EQ(table.find("key f11"), nullptr); // fullscreen is the window's own
    EXPECT_EQ(table.all().size(), 21u);
}

TEST(Controls, GoodLinesRebindAndBadOnesAreNamedAndLeftOut) {
    const std::string text = "# my keys\n"
                             "key j = left\n"
                             "  KEY   Right Shift=BACK   # shouting is fine\n"
                             "key w = none\n"
                             "\n"
                             "key j left\n"
                             "mouse left = left\n"
                             "key lft = left\n"
                             "pad b = jump\n"
                             "pad select = back\n"
                             "key a = \n"
                             "key q = up\0junk\n"
                             "pad b = pad-y\r\n"s;
    // The file's lines are laid over the defaults, not over an empty table, which is why an
    // unbound "key w" and an untouched "key a" can be told apart below.
    eng::ControlBindings table = controls::defaults();
    std::vector<std::string> problems;
    controls::apply(text, "c.txt", &eng::SdlInput::knowsControl, table, problems);
    EXPECT_EQ(*table.find("key j"), key(InputKey::Left));
    EXPECT_EQ(*table.find("key right shift"), kBack);
    // "key w" is Up by default, so finding nothing shows that "none" takes a binding away.
    EXPECT_EQ(table.find("key w"), nullptr);
    // This line also ends in CR LF, so the carriage return must not count as part of the action
    // name.
    EXPECT_EQ(*table.find("pad b"), key(InputKey::GamepadY)); // a line after bad ones still applies
    EXPECT_EQ(*table.find("key a"), key(InputKey::Left));     // a bad line changes nothing
    // Up to the NUL the line reads as a good "key q = up"; the whole line must be dropped, not cut
    // short and applied.
    EXPECT_EQ(table.find("key q"), nullptr);
    // Comment and blank lines count towards the numbers, so the first bad line is 6. The
    // comparison covers order and exact wording, and also shows that the good lines produce no
    // message.
    const std::vector<std::string> expected = {
        "c.txt:6: expected CONTROL = ACTION, got 'key j left'; the line is ignored",
        "c.txt:7: a control is 'key NAME' or 'pad NAME', got 'mouse left'; the line is ignored",
        "c.txt:8: no such key or button 'key lft'; the line is ignored",
        "c.txt:9: unknown action 'jump' (expected left, right, up, down, enter, space, tab, pad-a, pad-y, "
        "back or "
        "none); the line is ignored",
        "c.txt:10: no such key or button 'pad select'; the line is ignored",
        "c.txt:11: unknown action '' (expected left, right, up, down, enter, space, tab, pad-a, pad-y, back "
        "or "
        "none); the line is ignored",
        "c.txt:12: a NUL byte in the line; the line is ignored"};
    EXPECT_EQ(problems, expected);
}

// The file in the save folder: none is no problem; one that is no settings file at all leaves the defaults
// and says so; any bytes in a small file give bindings and messages, never a crash.
TEST(Controls, TheSettingsFileInTheSaveFolder) {
    storetest::TempDir dir;
    const std::string path = dir.file(controls::kFileName);
    std::vector<std::string> problems;
    EXPECT_EQ(controls::load(dir.path, &eng::SdlInput::knowsControl, problems).all(),
              controls::defaults().all());
    EXPECT_TRUE(problems.empty());

    // The unnamed stream closes at the end of the statement, so the text is on disk before load
    // reads it.
    std::ofstream(path) << "key j = right\nnonsense\n";
    auto table = controls::load(dir.path, &eng::SdlInput::knowsControl, problems);
    EXPECT_EQ(*table.find("key j"), key(InputKey::Right));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(path + ":2: ", 0), 0u) << problems[0];

    // Two things that cannot serve as settings: first a folder under the file's name, then a file
    // of 70 * 1024 = 71680 bytes. Each must give the full default table and a single message.
    for (const bool folder : {true, false}) {
        // remove_all handles both kinds: the text file on the first pass and the folder on the
        // second.
        std::filesystem::remove_all(path);
        if (folder)
            std::filesystem::create_directory(path);
        else
            std::ofstream(path) << std::string(70 * 1024, 'x');
        // The vector is shared by all the loads in this test, so it is emptied to make the count
        // below belong to this one.
        problems.clear();
        table = controls::load(dir.path, &eng::SdlInput::knowsControl, problems);
        EXPECT_EQ(table.all(), controls::defaults().all());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("the default controls apply"), std::string::npos) << problems[0];
    }

    std::filesystem::remove_all(path);
    std::string junk;
    // 131 is odd, so the values 7, 138, 13 and so on pass through all 256 bytes before repeating,
    // 16 times in 4096. NUL, line ends and '#' are therefore all among them, and the junk is the
    // same on every run.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 131 + 7) % 256);
    // Binary mode keeps the bytes as made, with no translation of line ends on platforms that do
    // it.
    std::ofstream(path, std::ios::binary) << junk;
    problems.clear();
    // The table is ignored, since junk has no particular right answer; the load has to return and
    // report at least one problem.
    controls::load(dir.path, &eng::SdlInput::knowsControl, problems);
    EXPECT_FALSE(problems.empty());
}

} // namespace
