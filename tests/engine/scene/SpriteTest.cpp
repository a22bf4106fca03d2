#include "support/EngineFixture.h"

#include "actions/Actions.h"
#include "base/Log.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"

#include <cmath>

using namespace eng;
using namespace eng::test;

namespace {

class SpriteTest : public CoreTest {};

// A 30 x 40 picture trimmed out of a 50 x 60 source, stored at (10, 20) of a 128 x 128 sheet.
SpriteFramePtr trimmedFrame(bool rotated) {
    auto f = std::make_shared<SpriteFrame>();
    f->name = rotated ? "rot.png" : "trim.png";
    f->texture = solidTexture(128, 128);
    f->rect = {10, 20, 30, 40};
    f->rotated = rotated;
    f->offset = {2, -3};
    f->originalSize = {50, 60};
    return f;
}

TEST_F(SpriteTest, TrimmedFrameDrawsOffsetInsideItsSourceAndStretches) {
    Sprite* s = Sprite::createWithSpriteFrame(trimmedFrame(false));
    EXPECT_EQ(s->getContentSize(), Size(50, 60));
    Vec2 pos[4], uv[4];
    ASSERT_TRUE(s->pictureQuad(pos, uv));
    // (50 − 30) / 2 + 2 = 12, (60 − 40) / 2 − 3 = 7
    EXPECT_EQ(pos[0], Vec2(12, 7));
    EXPECT_EQ(pos[2], Vec2(42, 47));
    EXPECT_EQ(uv[0], Vec2(10, 60)); // bottom-left of the picture: bottom-left texel of the rect
    EXPECT_EQ(uv[2], Vec2(40, 20));
    s->setContentSize({100, 120});
    ASSERT_TRUE(s->pictureQuad(pos, uv));
    EXPECT_EQ(pos[0], Vec2(24, 14));
    EXPECT_EQ(pos[2], Vec2(84, 94));
    s->setFlippedX(true);
    ASSERT_TRUE(s->pictureQuad(pos, uv));
    EXPECT_EQ(pos[0], Vec2(76, 14)); // mirrored within the content box
    EXPECT_EQ(uv[0], Vec2(10, 60));
}

TEST_F(SpriteTest, RotatedFrameIsTurnedBackUpright) {
    Sprite* s = Sprite::createWithSpriteFrame(trimmedFrame(true));
    Vec2 pos[4], uv[4];
    ASSERT_TRUE(s->pictureQuad(pos, uv));
    EXPECT_EQ(pos[0], Vec2(12, 7));
    // Stored 90° clockwise in a 40 x 30 texel region: the picture's bottom-left is its top-left,
    // its bottom-right the region's bottom-left, its top-left the region's top-right.
    EXPECT_EQ(uv[0], Vec2(10, 20));
    EXPECT_EQ(uv[1], Vec2(10, 50));
    EXPECT_EQ(uv[2], Vec2(50, 50));
    EXPECT_EQ(uv[3], Vec2(50, 20));
}

TEST_F(SpriteTest, MissingPictureOrFrameIsAnEmptySpriteLoggedOnce) {
    support::LogCapture log;
    auto& lines = log.lines;
    Scene* scene = runScene();
    Sprite* a = Sprite::create("no/such/picture-for-sprite-test.png");
    Sprite* b = Sprite::create("no/such/picture-for-sprite-test.png");
    Sprite* c = Sprite::createWithSpriteFrameName("no_such_frame_for_sprite_test.png");
    log.stop();
    for (Sprite* s : {a, b, c}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getContentSize(), Size(0, 0));
        scene->addChild(s);
    }
    EXPECT_EQ(a->getImageName(), "no/such/picture-for-sprite-test.png");
    tick();
    EXPECT_TRUE(director()->getLastDrawList().commands.empty());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("picture-for-sprite-test") != l.npos; }),
              1);
}

TEST_F(SpriteTest, OpacityAndColourGoIntoTheVertexColour) {
    Scene* scene = runScene();
    Sprite* s = Sprite::createWithSpriteFrame(wholeFrame("w", 2, 2));
    s->setOpacity(128);
    s->setColor({255, 0, 10});
    scene->addChild(s);
    tick();
    const DrawList& list = director()->getLastDrawList();
    ASSERT_EQ(list.vertices.size(), 6u);
    EXPECT_EQ(list.vertices[0].color, (Color4B{255, 0, 10, 128}));
}

// Animate: starting changes nothing, the first step shows frame 0, frame i shows from elapsed
// i × delay (integer microseconds, so 0.05 s lands exactly on the third tick), and each frame sets
// the content size to the frame's untrimmed size.
TEST_F(SpriteTest, AnimateShowsFramesOnPredictableTicksAndSetsContentSize) {
    Scene* scene = runScene();
    Sprite* body = Sprite::createWithSpriteFrame(wholeFrame("emptySprite.png", 2, 2));
    scene->addChild(body);
    std::vector<SpriteFramePtr> frames = {wholeFrame("f1.png", 10, 10), wholeFrame("f2.png", 20, 30),
                                          trimmedFrame(false)};
    body->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.05f)));
    EXPECT_EQ(body->getImageName(), "emptySprite.png");
    EXPECT_EQ(body->getContentSize(), Size(2, 2));
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        tick();
        shown.push_back(body->getImageName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"f1.png", "f1.png", "f2.png", "f2.png", "trim.png", "trim.png",
                                               "trim.png"}));
    EXPECT_EQ(body->getContentSize(), Size(50, 60));
    EXPECT_EQ(body->getNumberOfRunningActions(), 0u);
}

TEST_F(SpriteTest, AnimateLoopsAndRepeatsForever) {
    Scene* scene = runScene();
    Sprite* body = Sprite::create();
    scene->addChild(body);
    std::vector<SpriteFramePtr> frames = {wholeFrame("a", 1, 1), wholeFrame("b", 1, 1)};
    body->runAction(
        RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(frames, 0.025f, 2))));
    std::string seen;
    for (int i = 0; i < 9; ++i) {
        tick();
        seen += body->getImageName();
    }
    EXPECT_EQ(seen, "ababababa");
}

// Sum of the triangle areas of the draw list.
float drawnArea(const DrawList& list) {
    float area = 0;
    for (size_t i = 0; i + 2 < list.vertices.size(); i += 3) {
        const Vec2 a = list.vertices[i].pos, b = list.vertices[i + 1].pos, c = list.vertices[i + 2].pos;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

TEST_F(SpriteTest, RadialProgressTimerFillsClockwiseFromTwelve) {
    Scene* scene = runScene();
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithSpriteFrame(wholeFrame("ring", 40, 20)));
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setPosition(100, 100);
    scene->addChild(timer);
    EXPECT_EQ(timer->getContentSize(), Size(40, 20));
    struct Case {
        float percentage;
        float area;
        // 12.5 %: the ray at 45° meets the top edge of this wide box 10 right of the middle, a
        // triangle of 10 × 10 / 2.
    } cases[] = {{0, 0}, {12.5f, 50}, {25, 200}, {50, 400}, {100, 800}};
    for (const Case& c : cases) {
        timer->setPercentage(c.percentage);
        tick();
        EXPECT_NEAR(drawnArea(director()->getLastDrawList()), c.area, 1e-2) << c.percentage;
    }
    // At 25 % the fan covers the top-right quarter: every vertex is right of and above the centre.
    timer->setPercentage(25);
    tick();
    for (const Vertex& v : director()->getLastDrawList().vertices) {
        EXPECT_GE(v.pos.x, 100 - 1e-3);
        EXPECT_GE(v.pos.y, 100 - 1e-3);
        // uv follows the position over the whole 40 x 20 picture (texel y down).
        EXPECT_NEAR(v.uv.x, v.pos.x - 80, 1e-3);
        EXPECT_NEAR(v.uv.y, 20 - (v.pos.y - 90), 1e-3);
    }
}

} // namespace
