/*
 * Checks the pickups and breakable objects of the field: how coins, boxes and tools are set up
 * from their arguments, and how their clips advance with engine ticks. Each test creates an actor,
 * calls its init method, adds it to the fixture's layer and then reads its public fields and
 * sprites. Time passes only through tick(), so the expected pictures and flags depend on exact
 * tick counts at 0.025 s each.
 */
#include "ActorFixture.h"
#include "actors/BoxObject.h"
#include "actors/Coin.h"
#include "actors/ToolObject.h"

namespace {

using PickupActorTest = FieldActorTest;

TEST_F(PickupActorTest, CoinAndStarSpinWithTheirShadowsAndScales) {
    struct Case {
        int kind;
        const char* atlas;
        const char* picture;
        const char* prefix;
        int count;
        float scale;
        float shadowX;
        float shadowScale;
    };
    const Case cases[] = {{1, "gold.plist", "gold.png", "gold_", 12, 0.5f, 18, 1.0f},
                          {2, "star.plist", "star.png", "star_", 6, 1.0f, 25, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* coin = Coin::create();
        // World y (900) differs from the sprite's y (200) so that the two checks below can tell
        // the arguments apart.
        coin->initCoin(100, 200, 100, 900, c.atlas, c.picture, c.prefix, c.count, c.kind, true, c.scale);
        layer->addChild(coin, 88);
        EXPECT_FLOAT_EQ(coin->bodySprite->getPositionY(), 200);
        EXPECT_FLOAT_EQ(coin->worldY, 900);
        EXPECT_FLOAT_EQ(coin->bodySprite->getScale(), c.scale);
        EXPECT_EQ(coin->bodySprite->getLocalZOrder(), 2);
        auto* shadow = coin->bodySprite->getChildByName("shadowSprite");
        // A null shadow ends the whole test here, before the pointer is used; the remaining cases
        // are then not run.
        ASSERT_NE(shadow, nullptr);
        EXPECT_FLOAT_EQ(shadow->getPositionX(), c.shadowX);
        EXPECT_FLOAT_EQ(shadow->getScale(), c.shadowScale);
        // The spin runs the last frame after (count - 1) x 0.05 s, then wraps to the first.
        tick(1 + 2 * (c.count - 1));
        // The first tick shows frame 1 at time 0, and each later frame takes two ticks. For the
        // coin, 1 + 2 x 11 = 23 ticks reach 0.55 s, the start of frame 12.
        EXPECT_EQ(coin->bodySprite->getImageName(), std::string(c.prefix) + std::to_string(c.count) + ".png");
        tick(2);
        EXPECT_EQ(coin->bodySprite->getImageName(), std::string(c.prefix) + "1.png");
    }
}

TEST_F(PickupActorTest, CoinOfAnotherKindDrawsNothingButKeepsItsBody) {
    auto* coin = Coin::create();
    coin->initCoin(100, 200, 100, 200, "gold.plist", "gold.png", "gold_", 12, 3, true, 0.5f);
    layer->addChild(coin, 88);
    tick(3); // the autorelease pool drains; the body must outlive it
    ASSERT_NE(coin->bodySprite, nullptr);
    EXPECT_FALSE(coin->bodySprite->isVisible());
    EXPECT_EQ(coin->bodySprite->getChildByName("shadowSprite"), nullptr);
    coin->bodySprite->setPositionY(50);
}

TEST_F(PickupActorTest, BoxesAndDrumsBreakAndBecomeRemovable) {
    struct Case {
        int kind;
        const char* picture;
        bool hasShadow;
        float shadowX, shadowY, shadowScale;
        const char* brokenPrefix;
        int brokenFrames;
        int removableAfterTicks; // frames x 0.05 s, counted from the clip's first step
    };
    // Four frames last 0.2 s, or 8 ticks, plus the first step at time 0: 9. Three frames give 6 +
    // 1 = 7, and kind 5, with no clip, needs just that first step.
    const Case cases[] = {{1, "box_1.png", true, 36, 20, 1.0f, "box_broken_", 4, 9},
                          {2, "oildrum_1.png", true, 25, 2, 1.2f, "oildrum_broken_", 3, 7},
                          {5, "box_1.png", false, 0, 0, 0, "", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* box = BoxObject::create();
        box->InitBoxFirst(150, 1000, c.picture, c.kind);
        layer->addChild(box, 2);
        EXPECT_EQ(box->life, 15);
        EXPECT_FLOAT_EQ(box->worldY, 1000);
        EXPECT_EQ(box->shadowSprite != nullptr, c.hasShadow);
        if (c.hasShadow) {
            EXPECT_EQ(box->shadowSprite->getParent(), box->bodySprite);
            EXPECT_EQ(box->shadowSprite->getLocalZOrder(), -1);
            EXPECT_FLOAT_EQ(box->shadowSprite->getPositionX(), c.shadowX);
            EXPECT_FLOAT_EQ(box->shadowSprite->getPositionY(), c.shadowY);
            EXPECT_FLOAT_EQ(box->shadowSprite->getScale(), c.shadowScale);
        }
        EXPECT_EQ(box->brokenPrefix, c.brokenPrefix);
        EXPECT_EQ(box->brokenFrameCount, c.brokenFrames);

        box->AddBoxBroken();
        // Stopping one tick short pins the exact tick of the change. For kind 5 this is tick(0),
        // so the flag must still be false right after the call.
        tick(c.removableAfterTicks - 1);
        EXPECT_FALSE(box->isRemovable);
        if (c.brokenFrames > 0) {
            // rfind with position 0 can match only at the start, so this tests that the picture
            // name begins with the prefix.
            EXPECT_EQ(box->bodySprite->getImageName().rfind(c.brokenPrefix, 0), 0u);
        }
        tick(1);
        EXPECT_TRUE(box->isRemovable);
    }
}

TEST_F(PickupActorTest, ToolKeepsKindPictureAndWorldPosition) {
    auto* tool = ToolObject::create();
    // Kind 9 goes with a picture numbered 3, so the kind must come from the argument, not the file
    // name.
    tool->initToolObjectFirst(200, 2380, "box_tool_3.png", 9);
    layer->addChild(tool, 89);
    EXPECT_EQ(tool->toolKind, 9);
    EXPECT_EQ(tool->bodySprite->getImageName(), "box_tool_3.png");
    EXPECT_FLOAT_EQ(tool->bodySprite->getPositionY(), 2380);
    EXPECT_FALSE(tool->isCollected);
}

} // namespace
