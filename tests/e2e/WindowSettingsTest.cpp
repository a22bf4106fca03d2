// The remembered window's file: read back as written, refused when damaged, replaced whole.
#include "WindowSettings.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(WindowSettings, RoundTripsAndRefusesWhatNoWindowCouldBe) {
    // The negative x checks that a signed position survives the text form, and maximized is set to
    // true so that a flag lost on the way would show.
    const eng::WindowGeometry g{{-20, 35, 700, 1000}, true};
    const auto back = app::parseWindowSettings(app::formatWindowSettings(g));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->client, g.client);
    EXPECT_TRUE(back->maximized);
    // Each text breaks one rule: nothing at all, no maximized line, a zero width, a height far too
    // large, a letter after the digits of a number, and a line without "=".
    for (const char* bad :
         {"", "x=1\ny=2\nwidth=3\nheight=4\n", "x=1\ny=2\nwidth=0\nheight=4\nmaximized=0\n",
          "x=1\ny=2\nwidth=3\nheight=99999999\nmaximized=0\n", "x=1\ny=2\nwidth=3x\nheight=4\nmaximized=0\n",
          "x=1\ny\nwidth=3\nheight=4\nmaximized=0\n"})
        EXPECT_FALSE(app::parseWindowSettings(bad)) << bad;
}

TEST(WindowSettings, TheFileIsReplacedWholeAndALinkInItsPlaceIsNotFollowed) {
    const support::ScratchDir scratch("squadrun-window");
    const fs::path dir = scratch.path;
    EXPECT_FALSE(app::loadWindowSettings(dir.string()));
    ASSERT_TRUE(app::saveWindowSettings(dir.string(), {{10, 20, 640, 960}, false}));
    ASSERT_TRUE(app::saveWindowSettings(dir.string(), {{30, 40, 500, 750}, false}));
    auto got = app::loadWindowSettings(dir.string());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->client, (eng::ScreenRect{30, 40, 500, 750}));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u); // no temporary file left behind
    // A link planted where the file goes is replaced, not written through, and never read.
    const fs::path target = dir / "elsewhere.txt";
    std::ofstream(target) << "keep";
    fs::remove(dir / app::kWindowSettingsFile);
    fs::create_symlink(target, dir / app::kWindowSettingsFile);
    EXPECT_FALSE(app::loadWindowSettings(dir.string()));
    ASSERT_TRUE(app::saveWindowSettings(dir.string(), {{1, 2, 3, 4}, false}));
    std::ifstream kept(target);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(fs::is_symlink(dir / app::kWindowSettingsFile));
}

} // namespace

namespace {

// The first start of this version moves the file from the save folder to the state folder (made when
// missing): a file already there wins, a damaged old one just goes, and nothing is left behind.
TEST(WindowSettings, TheOldFileMovesToTheStateFolderOnce) {
    const fs::path dir = fs::temp_directory_path() / ("squadrun-window-move-" + std::to_string(::getpid()));
    const std::string data = (dir / "data").string(), state = (dir / "state" / "squadrun").string();
    struct Case {
        const char* name;
        const char* old;      // nullptr: no old file
        const char* current;  // nullptr: none in the state folder yet
        bool moved;           // an old file was there and is gone
        std::optional<int> x; // the state folder's window afterwards
    };
    const char* good = "x=5\ny=6\nwidth=640\nheight=960\nmaximized=0\n";
    const char* other = "x=7\ny=8\nwidth=640\nheight=960\nmaximized=0\n";
    for (const Case& c :
         {Case{"moved", good, nullptr, true, 5}, Case{"the new one wins", good, other, true, 7},
          Case{"damaged", "x=oops\n", nullptr, true, std::nullopt},
          Case{"nothing to move", nullptr, nullptr, false, std::nullopt}}) {
        fs::remove_all(dir);
        fs::create_directories(data);
        if (c.old) std::ofstream(fs::path(data) / "window.ini") << c.old;
        if (c.current) {
            fs::create_directories(state);
            std::ofstream(fs::path(state) / "window.ini") << c.current;
        }
        EXPECT_EQ(app::moveWindowSettings(data, state), c.moved) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(data) / "window.ini")) << c.name;
        auto got = app::loadWindowSettings(state);
        EXPECT_EQ(got ? std::optional<int>(got->client.x) : std::nullopt, c.x) << c.name;
    }
    fs::remove_all(dir);
}

} // namespace
