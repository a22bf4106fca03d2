#include "actors/ZombieObject.h"
#include "ActorFixture.h"
#include "rules/GameRandom.h"

namespace {

struct KindCase {
    int kind;
    int life;
    float scale;
    const char* walkPrefix;
    int walkFrames;
    const char* attackPrefix;
    int attackFrames;
    const char* falldownPrefix;
    int falldownFrames;
};

class ZombieTest : public FieldActorTest {
protected:
    ZombieObject* spawn(int kind, const char* atlas = "zombie1_move.plist",
                        const char* picture = "zombie1_move.png", const char* prefix = "zombie1_move_",
                        unsigned count = 32) {
        auto* zombie = ZombieObject::create();
        zombie->initRunZombie(320, 500, atlas, picture, prefix, count, kind, 0.05f);
        layer->addChild(zombie, 66);
        return zombie;
    }
};

TEST_F(ZombieTest, EachKindHasItsLifeScaleAndClips) {
    const KindCase cases[] = {
        {1, 25, 1.0f, "zombie1_move_", 32, "zombie1_attack_", 18, "zombie1_falldown_", 8},
        {2, 50, 1.3f, "zombie2_move_", 35, "zombie2_attack_", 18, "zombie2_falldown_", 6},
        {3, 100, 1.5f, "zombie3_move_", 37, "zombie3_attack_", 23, "zombie3_falldown_", 16},
        {4, 0, 1.0f, "", 0, "", 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ZombieObject* z = spawn(c.kind);
        EXPECT_EQ(z->life, c.life);
        EXPECT_FLOAT_EQ(z->bodySprite->getScale(), c.scale);
        EXPECT_FLOAT_EQ(z->shadowSprite->getScale(), c.scale);
        EXPECT_EQ(z->walkPrefix, c.walkPrefix);
        EXPECT_EQ(z->walkFrameCount, c.walkFrames);
        EXPECT_EQ(z->attackPrefix, c.attackPrefix);
        EXPECT_EQ(z->attackFrameCount, c.attackFrames);
        EXPECT_EQ(z->falldownPrefix, c.falldownPrefix);
        EXPECT_EQ(z->falldownFrameCount, c.falldownFrames);
        // The shadow is a sibling under the actor node, 20 above the body at creation.
        EXPECT_EQ(z->shadowSprite->getParent(), z);
        EXPECT_FLOAT_EQ(z->shadowSprite->getPositionY(), 520);
        EXPECT_EQ(z->state, 1);
    }
}

TEST_F(ZombieTest, AttackCounterStartsAtAHundredTimesADraw) {
    gameRandom().seed(1700000000);
    GameRandom copy = gameRandom();
    ZombieObject* z = spawn(1);
    EXPECT_EQ(z->attackCounter, static_cast<int>(100.0f * copy.fraction()));
    EXPECT_GE(z->attackCounter, 0);
    EXPECT_LE(z->attackCounter, 100);
}

TEST_F(ZombieTest, AttackShowsTheShotFrameAfterPointOneSecondThenWalksTheKindsOwnFrames) {
    // A kind-1 zombie walking with zombie-2 frames, as in a mixed wedge.
    ZombieObject* z = spawn(1, "zombie2.plist", "zombie2.png", "zombie2_move_", 32);
    tick(2);
    EXPECT_EQ(z->bodySprite->getImageName().rfind("zombie2_move_", 0), 0u);

    z->AttackZombie();
    EXPECT_EQ(z->state, 3);
    EXPECT_TRUE(z->isBusy);
    ASSERT_NE(z->shotFrame, nullptr);
    EXPECT_EQ(z->shotFrame, frame("zombie1_attack_3.png"));
    // Busy: a second attack or a walk does not restart anything.
    z->AttackZombie();
    z->WalkZombie();
    EXPECT_EQ(z->state, 3);

    int firstShotTick = 0;
    for (int t = 1; t <= 10 && !firstShotTick; ++t) {
        tick();
        if (z->showsShotFrame()) firstShotTick = t;
    }
    // First step applies progress 0, so 0.1 s of clip time is reached on the fifth tick.
    EXPECT_EQ(firstShotTick, 5);

    // 18 frames at 0.05 s: the attack ends 0.9 s (36 steps) after its first step.
    z->hasShot = true;
    tick(31);
    EXPECT_EQ(z->state, 3);
    tick(1);
    EXPECT_EQ(z->state, 1);
    EXPECT_FALSE(z->isBusy);
    EXPECT_FALSE(z->hasShot);
    tick(2);
    EXPECT_EQ(z->bodySprite->getImageName().rfind("zombie1_move_", 0), 0u);
}

TEST_F(ZombieTest, KilledMidAttackFallsBlinksAndBecomesRemovable) {
    ZombieObject* z = spawn(1);
    z->AttackZombie();
    tick(6);
    z->FalldownZombie();
    EXPECT_EQ(z->state, 2);
    EXPECT_TRUE(z->isBusy);
    // 8 frames of 0.05 s, then a 1.0 s blink: removable 1.4 s (56 steps) after the fall began.
    tick(40);
    EXPECT_EQ(z->state, 2); // AttackEnd never ran
    EXPECT_TRUE(z->isBusy);
    z->AttackZombie();
    z->WalkZombie();
    EXPECT_EQ(z->state, 2);
    EXPECT_FALSE(z->isRemovable);
    tick(18);
    EXPECT_TRUE(z->isRemovable);
    EXPECT_TRUE(z->bodySprite->isVisible());
}

TEST_F(ZombieTest, FallingAgainRestartsTheFall) {
    ZombieObject* z = spawn(3);
    z->FalldownZombie();
    tick(20);
    z->FalldownZombie();
    // 16 frames of 0.05 s plus the 1.0 s blink from the second call: not removable before 1.8 s.
    tick(60);
    EXPECT_FALSE(z->isRemovable);
    tick(20);
    EXPECT_TRUE(z->isRemovable);
}

} // namespace

namespace {

// A zombie of a kind outside 1..3 has no clips: its attack ends at once, with no third frame to throw on.
TEST_F(ZombieTest, AZombieWithoutClipsNeverThrows) {
    ZombieObject* z = spawn(7);
    z->AttackZombie();
    EXPECT_EQ(z->shotFrame, nullptr);
    tick(3);
    EXPECT_EQ(z->state, 1);
    EXPECT_FALSE(z->isBusy);
    EXPECT_FALSE(z->showsShotFrame());
}

} // namespace
