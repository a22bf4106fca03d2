/*
 * Walks the generated resource folder, hands sheets and pictures to their caches by file
 * extension, then measures a word in both fonts. Log lines are collected throughout and reported
 * as failures at the end.
 */
#include "assets/FileUtils.h"
#include "assets/Font.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"
#include "base/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

// The generated resource set must load through the same path the game uses: every sheet parses and
// every frame lies inside its picture, every picture decodes, both fonts open.
TEST(GeneratedResourcesTest, EverySheetPictureAndFontLoads) {
    const fs::path res = SQUADRUN_RES_DIR;
    // This one font stands for the whole set: without it the test is skipped, not failed.
    if (!fs::exists(res / "font/font.ttf")) GTEST_SKIP() << "build/res has not been generated";
    support::LogCapture log;
    auto& logs = log.lines;
    FileUtils::getInstance()->reset();
    FileUtils::getInstance()->addSearchPath("res");
    // The alias points the search path "res" at the real folder, so files can be asked for by
    // names relative to it.
    FileUtils::getInstance()->setSearchPathAlias("res", res.string());

    int sheets = 0, pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(res)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), res).generic_string();
        std::string ext = entry.path().extension().string();
        if (ext == ".plist") {
            EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name)) << name;
            ++sheets;
        } else if (ext == ".png" || ext == ".jpg") {
            EXPECT_TRUE(TextureCache::getInstance()->addImage(name)) << name;
            ++pictures;
        }
    }
    for (const char* font : {"font/font.ttf", "font/Impact.ttf"}) {
        TextStyle style;
        style.fontFile = font;
        style.fontSize = 26;
        EXPECT_GT(Font::measure("PLAY", style).width, 0) << font;
    }
    log.stop();
    // An empty folder would pass the loop without checking anything, so at least one sheet and one
    // picture are required.
    EXPECT_GT(sheets, 0);
    EXPECT_GT(pictures, 0);
    // A sheet can load while one of its frames is skipped with just a log line, so the return
    // values alone are not enough.
    for (const auto& line : logs)
        ADD_FAILURE() << line;
    SpriteFrameCache::getInstance()->clear();
    TextureCache::getInstance()->clear();
    FileUtils::getInstance()->reset();
}
