// Pictures by need: what no one holds goes at a release, what the screens ahead need stays, and the
// preloader decodes that ahead, in order, and holds still when asked.
#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

using namespace eng;

namespace {

class ReleaseUnused : public ::testing::Test {
protected:
    void SetUp() override {
        ImagePreloader::getInstance()->stop();
        // The atlas fixtures, and a second picture of the sheet under another name.
        std::string pattern = (std::filesystem::temp_directory_path() / "squadrun-release-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::copy(SQUADRUN_TEST_FIXTURES "/atlas", dir, std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(dir / "sheet.png", dir / "other.png");
        FileUtils::getInstance()->reset();
        FileUtils::getInstance()->setDefaultRoot(dir.string());
        SpriteFrameCache::getInstance()->clear();
        TextureCache::getInstance()->clear();
    }
    void TearDown() override {
        ImagePreloader::getInstance()->stop();
        SpriteFrameCache::getInstance()->clear();
        TextureCache::getInstance()->clear();
        FileUtils::getInstance()->reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    static TextureCache* pictures() { return TextureCache::getInstance(); }
    static SpriteFrameCache* sheets() { return SpriteFrameCache::getInstance(); }
    static std::string path(const std::string& name) {
        return FileUtils::getInstance()->fullPathForFilename(name);
    }
    // Collects until the preloader has nothing left, or gives up after a few seconds.
    static void collectAll() {
        for (int i = 0; i < 2000 && ImagePreloader::getInstance()->busy(); ++i) {
            ImagePreloader::getInstance()->collect(SIZE_MAX, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

} // namespace

TEST_F(ReleaseUnused, APictureNobodyHoldsGoesAndComesBackDecodedAfresh) {
    TexturePtr held = pictures()->addImage("sheet.png");
    TexturePtr other = pictures()->addImage("other.png");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    const uint64_t firstId = other->id;
    other.reset();
    EXPECT_EQ(pictures()->releaseUnused(), 1u) << "other.png was held by the cache alone";
    EXPECT_TRUE(pictures()->hasPicture(path("sheet.png"))) << "a held picture stays";
    EXPECT_FALSE(pictures()->hasPicture(path("other.png")));
    TexturePtr again = pictures()->addImage("other.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->id, firstId) << "decoded afresh";
    EXPECT_EQ(again->pixels, held->pixels);
}

TEST_F(ReleaseUnused, KeptPicturesAndFailuresStay) {
    pictures()->addImage("sheet.png");
    EXPECT_EQ(pictures()->addImage("notapicture.png"), nullptr);
    pictures()->keep({path("sheet.png")});
    EXPECT_EQ(pictures()->releaseUnused(), 0u);
    EXPECT_TRUE(pictures()->hasPicture(path("sheet.png")));
    EXPECT_TRUE(pictures()->hasPicture(path("notapicture.png"))) << "a failure is not retried";
    pictures()->keep({});
    EXPECT_EQ(pictures()->releaseUnused(), 1u);
}

// A sheet's frames hold its picture: the sheet goes first when none of its frames is in use, then the
// picture; a sheet with a frame in use keeps its picture.
TEST_F(ReleaseUnused, ASheetGoesWithItsPictureOnlyWhenNoFrameIsInUse) {
    ASSERT_TRUE(sheets()->addSpriteFramesWithFile("fmt0.plist", "sheet.png"));
    ASSERT_TRUE(sheets()->addSpriteFramesWithFile("fmt1.plist"));
    SpriteFramePtr inUse = sheets()->getSpriteFrameByName("zero.png");
    ASSERT_NE(inUse, nullptr);
    EXPECT_EQ(sheets()->releaseUnused(), 1u) << "fmt1's frames are held by the cache alone";
    EXPECT_NE(sheets()->getSpriteFrameByName("zero.png"), nullptr);
    EXPECT_EQ(pictures()->releaseUnused(), 0u) << "both sheets share sheet.png, and zero.png holds it";
    inUse.reset();
    EXPECT_EQ(sheets()->releaseUnused(), 1u);
    EXPECT_EQ(pictures()->releaseUnused(), 1u);
    // Loaded again, the sheet is read afresh, with the same frames.
    ASSERT_TRUE(sheets()->addSpriteFramesWithFile("fmt1.plist"));
    EXPECT_NE(sheets()->getSpriteFrameByName("one.png"), nullptr);
}

// Worker mode: ahead() decodes off this thread, hands the pictures to the cache on collect(), keeps
// them while nothing holds them, and lets them go once a later call leaves them out.
TEST_F(ReleaseUnused, PicturesAheadAreDecodedKeptAndLetGo) {
    auto* preloader = ImagePreloader::getInstance();
    preloader->start({}, ImagePreloader::Mode::Worker);
    preloader->ahead({"sheet.png", "other.png", "no-such.png"});
    collectAll();
    EXPECT_TRUE(pictures()->hasPicture(path("sheet.png")));
    EXPECT_TRUE(pictures()->hasPicture(path("other.png")));
    EXPECT_EQ(pictures()->releaseUnused(), 0u) << "kept while the screens ahead need them";
    preloader->ahead({"sheet.png"});
    EXPECT_EQ(pictures()->releaseUnused(), 1u);
    EXPECT_FALSE(pictures()->hasPicture(path("other.png")));
    // A picture that became likely joins what is kept, until the next screen's ahead().
    preloader->aheadToo({"other.png"});
    collectAll();
    EXPECT_EQ(pictures()->releaseUnused(), 0u);
    EXPECT_TRUE(pictures()->hasPicture(path("other.png")));
    preloader->ahead({});
    EXPECT_EQ(pictures()->releaseUnused(), 2u);
}

// Held, the worker starts nothing new; a picture asked for meanwhile is decoded on the spot, with the same
// pixels; let go, the worker goes on with the rest.
TEST_F(ReleaseUnused, AHeldPreloaderStartsNothingButStillAnswers) {
    auto* preloader = ImagePreloader::getInstance();
    preloader->start({}, ImagePreloader::Mode::Worker);
    preloader->hold(true);
    preloader->ahead({"sheet.png", "other.png"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    preloader->collect(SIZE_MAX, nullptr);
    EXPECT_FALSE(pictures()->hasPicture(path("sheet.png"))) << "nothing was decoded while held";
    TexturePtr asked = pictures()->addImage("sheet.png");
    ASSERT_NE(asked, nullptr);
    auto direct = decodeImage(*FileUtils::getInstance()->getDataFromFile(path("sheet.png")));
    ASSERT_TRUE(direct);
    EXPECT_EQ(asked->pixels, direct->pixels);
    preloader->hold(false);
    collectAll();
    EXPECT_TRUE(pictures()->hasPicture(path("other.png")));
}
