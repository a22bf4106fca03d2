/*
 * Loads fixture sheets through the frame cache and checks the frames, their textures and the log
 * lines for what went wrong. A sheet's plist is parsed, its picture is fetched through the texture
 * cache, and its frames then become available by name. Both caches and FileUtils are singletons,
 * so the fixture empties them before and after each test; otherwise frames from one test would
 * answer lookups in the next.
 */
#include "assets/SpriteFrameCache.h"
#include "assets/FileUtils.h"
#include "assets/TextureCache.h"
#include "base/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // The log capture is a member and so already runs here; lines logged during set-up are
    // recorded too.
    void SetUp() override {
        FileUtils::getInstance()->reset();
        FileUtils::getInstance()->setDefaultRoot(SQUADRUN_TEST_FIXTURES "/atlas");
        SpriteFrameCache::getInstance()->clear();
        TextureCache::getInstance()->clear();
    }
    void TearDown() override {
        // Stopped first, so that nothing logged by the clean-up below is recorded.
        capture.stop();
        SpriteFrameCache::getInstance()->clear();
        TextureCache::getInstance()->clear();
        FileUtils::getInstance()->reset();
    }
    // True when at least one line so far contains the part. Lines pile up over a whole test, so
    // the parts looked for should name the file or frame concerned.
    bool logged(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    support::LogCapture capture;
    // Declared after capture because members are initialised in order of declaration and this one
    // refers into it.
    std::vector<std::string>& logs = capture.lines;
};

// The colour of the sheet texel (x, y): each 16-texel column band of sheet.png has its own colour.
std::vector<uint8_t> texel(const Texture& t, int x, int y) {
    // Four bytes per texel: in a sheet 64 wide, (32, 4) starts at byte (4 * 64 + 32) * 4 = 1152.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    return {t.pixels[i], t.pixels[i + 1], t.pixels[i + 2], t.pixels[i + 3]};
}

} // namespace

TEST_F(SpriteFrameCacheTest, ReadsEveryFormat) {
    struct Case {
        const char* plist;
        const char* picture;
        const char* frame;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // fmt0.plist is given its picture by the caller. For rotated frames the rectangle holds the
    // upright width and height, not the area covered in the sheet. An alias has the same values as
    // its frame under another name.
    const Case cases[] = {
        {"fmt0.plist", "sheet.png", "zero.png", Rect(2, 3, 10, 20), false, Vec2(1, -2), Size(12, 24)},
        {"fmt1.plist", "", "one.png", Rect(16, 0, 8, 8), false, Vec2(0, 0), Size(8, 8)},
        {"fmt2.plist", "", "two_rotated.png", Rect(32, 4, 10, 6), true, Vec2(1, -1), Size(12, 8)},
        {"fmt2.plist", "", "two_plain.png", Rect(48, 0, 16, 32), false, Vec2(0, 0), Size(16, 32)},
        // format 3, with its picture named relative to the plist's own folder ("../sheet.png")
        {"sub/fmt3.plist", "", "three.png", Rect(20, 8, 6, 10), true, Vec2(-3, 2), Size(14, 16)},
        {"sub/fmt3.plist", "", "three_alias.png", Rect(20, 8, 6, 10), true, Vec2(-3, 2), Size(14, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // fmt2.plist and sub/fmt3.plist appear twice, so loading a sheet again must succeed as
        // well.
        ASSERT_TRUE(cache()->addSpriteFramesWithFile(c.plist, c.picture));
        SpriteFramePtr f = cache()->getSpriteFrameByName(c.frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name, c.frame);
        EXPECT_EQ(f->rect, c.rect);
        EXPECT_EQ(f->rotated, c.rotated);
        EXPECT_EQ(f->offset, c.offset);
        EXPECT_EQ(f->originalSize, c.original);
        ASSERT_TRUE(f->texture);
        EXPECT_EQ(f->texture->width, 64);
        EXPECT_EQ(f->texture->height, 32);
    }
    // Every sheet names the same picture, so all frames share one texture.
    EXPECT_EQ(cache()->getSpriteFrameByName("one.png")->texture,
              cache()->getSpriteFrameByName("three.png")->texture);
}

TEST_F(SpriteFrameCacheTest, TexelsOfARotatedFrame) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("fmt2.plist"));
    SpriteFramePtr f = cache()->getSpriteFrameByName("two_rotated.png");
    ASSERT_TRUE(f);
    // Stored rotated, the 10 x 6 frame covers 6 x 10 texels from (32, 4): inside the blue band.
    const std::vector<uint8_t> blue = {0, 0, 255, 255};
    EXPECT_EQ(texel(*f->texture, 32, 4), blue);
    // The far corner is (37, 13). Both corners lie in the band of columns 32 to 47.
    EXPECT_EQ(texel(*f->texture, 32 + 6 - 1, 4 + 10 - 1), blue);
    // The first band is red, which shows that the bands differ and the blue above was found by
    // position.
    EXPECT_EQ(texel(*f->texture, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(SpriteFrameCacheTest, FirstFrameUnderANameWins) {
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("fmt0.plist", "sheet.png"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("fmt2.plist"));
    // The later sheet must not replace this frame: the rectangle is still the one read from
    // fmt0.plist.
    EXPECT_EQ(cache()->getSpriteFrameByName("zero.png")->rect, Rect(2, 3, 10, 20));
    // Asking again is harmless and keeps the same frame objects.
    SpriteFramePtr before = cache()->getSpriteFrameByName("two_plain.png");
    EXPECT_TRUE(cache()->addSpriteFramesWithFile("fmt2.plist"));
    // Compares pointers, not values: code that already holds the frame keeps sharing it with the
    // cache.
    EXPECT_EQ(cache()->getSpriteFrameByName("two_plain.png"), before);
}

TEST_F(SpriteFrameCacheTest, BadSheetsLeaveNoFrames) {
    EXPECT_FALSE(cache()->addSpriteFramesWithFile("broken.plist"));
    EXPECT_TRUE(logged("broken atlas"));
    EXPECT_TRUE(logged("broken_frame.png"));
    // This lookup does two things: it returns null and writes the "missing frame" line checked
    // next, so the order matters.
    EXPECT_FALSE(cache()->getSpriteFrameByName("broken_frame.png"));
    EXPECT_TRUE(logged("missing frame \"broken_frame.png\""));

    EXPECT_FALSE(cache()->addSpriteFramesWithFile("no_such_sheet.plist"));
    EXPECT_TRUE(logged("missing atlas \"no_such_sheet.plist\""));

    // A sheet whose picture cannot be decoded adds none of its frames.
    EXPECT_FALSE(cache()->addSpriteFramesWithFile("badpicture.plist"));
    EXPECT_TRUE(logged("cannot decode picture"));
    // The picture has to load before frames are registered; otherwise lookups would return frames
    // without a texture.
    EXPECT_FALSE(cache()->getSpriteFrameByName("bad_pic_plain.png"));

    // A picture named explicitly but missing.
    EXPECT_FALSE(cache()->addSpriteFramesWithFile("fmt1.plist", "no_such_picture.png"));
    EXPECT_TRUE(logged("missing picture \"no_such_picture.png\""));
}

TEST_F(SpriteFrameCacheTest, FrameOutsideItsPictureIsSkipped) {
    // Adding the sheet still succeeds: a frame beyond the picture's edge costs just that frame,
    // while a malformed one refuses the whole sheet.
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("fmt2.plist"));
    EXPECT_FALSE(cache()->getSpriteFrameByName("outside.png"));
    EXPECT_TRUE(logged("\"outside.png\""));
    EXPECT_TRUE(cache()->getSpriteFrameByName("two_plain.png"));
}

TEST_F(SpriteFrameCacheTest, TextureCacheSharesByPathAndReportsMissing) {
    TexturePtr a = TextureCache::getInstance()->addImage("sheet.png");
    ASSERT_TRUE(a);
    // The path is normalised before the lookup, so two spellings of one file share a texture.
    EXPECT_EQ(TextureCache::getInstance()->addImage("sub/../sheet.png"), a);
    EXPECT_EQ(a->pixels.size(), 64u * 32u * 4u);
    EXPECT_FALSE(TextureCache::getInstance()->addImage("absent_picture.png"));
    EXPECT_TRUE(logged("missing picture \"absent_picture.png\""));
    EXPECT_FALSE(TextureCache::getInstance()->addImage("notapicture.png"));
    TextureCache::getInstance()->clear();
    // The local pointer keeps the old texture alive after the clear, so its id can still be read.
    // A different id shows that the picture was loaded anew.
    EXPECT_NE(TextureCache::getInstance()->addImage("sheet.png")->id, a->id);
}
