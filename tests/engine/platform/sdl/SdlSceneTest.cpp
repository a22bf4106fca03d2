// The real scene nodes drawn by the SDL backend: a label's pixels stay inside its measured box, a radial
// progress timer fills clockwise from 12 o'clock, and a trimmed, turned atlas frame lands where the
// untrimmed picture does.
#include "platform/sdl/SdlPlatform.h"
#include "scene/Label.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace eng {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class SdlScene : public test::CoreTest {
protected:
    void SetUp() override {
        test::CoreTest::SetUp();
        SdlOptions o;
        o.headless = true;
        o.width = 640;
        o.height = 960;
        sdl = SdlPlatform::create(o);
        ASSERT_TRUE(sdl);
    }
    // Draws `node` alone at scale 1 and reads the frame back.
    void drawNode(Node* node) {
        list.clear();
        node->visit(list, AffineTransform::identity(), RenderState{});
        sdl->render(list, 1);
        int w = 0, h = 0;
        ASSERT_TRUE(sdl->readPixels(pixels, w, h));
    }
    const uint8_t* at(int x, int y) const { return &pixels[static_cast<size_t>((y * 640 + x) * 4)]; }
    bool lit(int x, int y) const {
        const uint8_t* p = at(x, y);
        return p[0] > 40 || p[1] > 40 || p[2] > 40;
    }
    std::unique_ptr<SdlPlatform> sdl;
    DrawList list;
    std::vector<uint8_t> pixels;
};

TEST_F(SdlScene, LabelPixelsStayInsideItsMeasuredBox) {
    struct Case {
        const char* name;
        int outline;
        float lineWidth;
    };
    for (Case c : {Case{"plain", 0, 0}, Case{"outlined", 3, 0}, Case{"wrapped", 0, 150}}) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithTTF("Squad Run 42 go", kFont, 40);
        label->setPosition(320, 480);
        label->setTextColor(Color4B{255, 255, 0, 255});
        if (c.outline) label->enableOutline(Color4B{255, 0, 0, 255}, c.outline);
        if (c.lineWidth > 0) label->setMaxLineWidth(c.lineWidth);
        drawNode(label);

        const Rect box = label->getBoundingBox();
        ASSERT_GT(box.size.width, 0);
        ASSERT_GT(box.size.height, 0);
        // Device rows run down from the top: y = 960 - design y. One pixel of slack for edge rounding.
        const int left = static_cast<int>(box.getMinX()) - 1, right = static_cast<int>(box.getMaxX()) + 1;
        const int top = static_cast<int>(960 - box.getMaxY()) - 1,
                  bottom = static_cast<int>(960 - box.getMinY()) + 1;
        int inside = 0, outside = 0, red = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 640; ++x) {
                if (!lit(x, y)) continue;
                if (x >= left && x <= right && y >= top && y <= bottom)
                    ++inside;
                else
                    ++outside;
                if (at(x, y)[0] > 200 && at(x, y)[1] < 60) ++red;
            }
        EXPECT_GT(inside, 500);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(red > 0, c.outline > 0);
        if (c.lineWidth > 0) {
            EXPECT_GT(box.size.height, 80) << "wrapped text takes several lines";
        }
    }
}

TEST_F(SdlScene, RadialProgressTimerFillsClockwiseFromTwelve) {
    struct Case {
        float percent;
        bool topRight, bottomRight, bottomLeft, topLeft;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {25, true, false, false, false},
        {50, true, true, false, false},
        {100, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ProgressTimer* timer =
            ProgressTimer::create(Sprite::createWithSpriteFrame(test::wholeFrame("disc", 100, 100)));
        timer->setType(ProgressTimer::Type::RADIAL);
        timer->setPercentage(c.percent);
        timer->setPosition(320, 480);
        drawNode(timer);
        // The picture covers device x 270..370, y 430..530; quadrant centres 25 pixels from the middle.
        EXPECT_EQ(lit(345, 455), c.topRight);
        EXPECT_EQ(lit(345, 505), c.bottomRight);
        EXPECT_EQ(lit(295, 505), c.bottomLeft);
        EXPECT_EQ(lit(295, 455), c.topLeft);
        // Just clockwise of 12 o'clock is filled as soon as anything is; never outside the picture.
        EXPECT_EQ(lit(322, 440), c.percent > 0);
        EXPECT_FALSE(lit(265, 480));
        EXPECT_FALSE(lit(320, 425));
    }
}

// A frame trimmed to its 4 x 6 content inside an 8 x 12 source, stored turned a quarter clockwise in a
// sheet, drawn by a real Sprite, covers exactly the pixels the untrimmed picture does.
TEST_F(SdlScene, TrimmedTurnedFrameDrawsLikeTheUntrimmedPicture) {
    const int srcW = 8, srcH = 12, left = 1, top = 2, w = 4, h = 6, ax = 5, ay = 3;
    auto content = [](int u, int v) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(40 + 50 * u), static_cast<uint8_t>(20 + 35 * v),
                                      200, 255};
    };
    std::vector<uint8_t> full(srcW * srcH * 4, 0), sheet(16 * 16 * 4, 0);
    for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < srcW; ++x)
            if (x >= left && x < left + w && y >= top && y < top + h) {
                auto c = content(x - left, y - top);
                std::copy(c.begin(), c.end(), &full[static_cast<size_t>((y * srcW + x) * 4)]);
            }
    for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx) {
            int dx = sx - ax, dy = sy - ay;
            std::array<uint8_t, 4> c = {0, 255, 0, 255};
            if (dx >= 0 && dx < h && dy >= 0 && dy < w) c = content(dy, h - 1 - dx);
            std::copy(c.begin(), c.end(), &sheet[static_cast<size_t>((sy * 16 + sx) * 4)]);
        }
    auto plain = std::make_shared<SpriteFrame>();
    plain->name = "plain";
    plain->texture = Texture::make("full", srcW, srcH, full);
    plain->rect = {0, 0, srcW, srcH};
    plain->originalSize = {srcW, srcH};
    auto turned = std::make_shared<SpriteFrame>();
    turned->name = "turned";
    turned->texture = Texture::make("sheet", 16, 16, sheet);
    turned->rect = {ax, ay, w, h};
    turned->rotated = true;
    // The content's centre (3, 5) sits left of and above the source's centre (4, 6).
    turned->offset = {-1, 1};
    turned->originalSize = {srcW, srcH};

    for (float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        Sprite* a = Sprite::createWithSpriteFrame(plain);
        a->setPosition(100, 100);
        a->setScale(scale);
        drawNode(a);
        const std::vector<uint8_t> expected = pixels;
        ASSERT_TRUE(lit(100, 860));
        Sprite* b = Sprite::createWithSpriteFrame(turned);
        b->setPosition(100, 100);
        b->setScale(scale);
        drawNode(b);
        int differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != expected[i]) ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(b->getContentSize(), Size(srcW, srcH));
    }
}

} // namespace
} // namespace eng
