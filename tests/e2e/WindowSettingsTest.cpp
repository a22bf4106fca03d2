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
    const eng::WindowGeometry g{{-20, 35, 700, 1000}, true};
    const auto back = app::parseWindowSettings(app::formatWindowSettings(g));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->client, g.client);
    EXPECT_TRUE(back->maximized);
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
