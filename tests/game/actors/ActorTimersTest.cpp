#include "support/BattleFixture.h"

#include "base/Log.h"
#include "support/LogCapture.h"

namespace {

size_t shellSprites(const eng::Node* body) {
    size_t count = 0;
    const auto& children = body->getChildren();
    for (size_t i = 0; i < children.size(); ++i)
        count += children.at(i)->getLocalZOrder() == 1 ? 1 : 0;
    return count;
}

} // namespace

// Two shells overlap: the first timer to end clears the flag although the second shell still shows;
// the second timer's end clears it again and removes the last shell sprite.
TEST_F(BattleRun, OverlappingShellsOnTheCaptain) {
    start();
    myHero->addShellHero(1);
    tick(20);
    myHero->addShellHero(2);
    EXPECT_EQ(myHero->shellDuration, 2);
    EXPECT_EQ(shellSprites(myHero->bodySprite), 2u);
    tick(21); // 1 s after the first shell started
    EXPECT_FALSE(myHero->isShellActive);
    EXPECT_EQ(shellSprites(myHero->bodySprite), 1u);
    tick(60);
    EXPECT_EQ(shellSprites(myHero->bodySprite), 0u);
    EXPECT_FALSE(myHero->isShellActive);
}

// A fire-rate speed-up halves the interval from the next shot; one that begins during a reload does
// not shorten that reload, and the first of two overlapping timers restores the factor.
TEST_F(BattleRun, CaptainFireRateSpeedUp) {
    start();
    runToFrame(80); // reloading since frame 72: 30 frames at factor 1
    ASSERT_EQ(myHero->reloadCountdown, 22);
    myHero->SpeedUpFireRate(2);
    runToFrame(102);
    EXPECT_EQ(myHero->bulletsLeft, 6) << "the running reload kept its 30 frames";
    // Counter 78 is the first multiple of 6 after the reload: frame 108.
    int before = myHero->bulletsLeft;
    runToFrame(108);
    EXPECT_EQ(myHero->bulletsLeft, before - 1);
    myHero->SpeedUpFireRate(10);
    runToFrame(80 + 81);
    EXPECT_EQ(myHero->fireRateFactor, 1.0f) << "the first timer restores the factor";
}

// The survivor's shell logs every shell frame name as it collects them.
TEST_F(BattleRun, SurvivorShellLogsItsFrames) {
    start();
    auto* s = SurvivorObject::create();
    s->initWaitSurvivor(300, 300, "survivor1_wait.png", 1, 0);
    s->initRunSurvivor(300, 300, "survivor1_move.plist", "survivor1_move.png", "survivor1_move_", 6, 1, 0.1f);
    battle->addChild(s, 165);
    support::LogCapture log;
    s->addSurvivorShell(1);
    log.stop();
    const auto& lines = log.lines;
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), "name = effect_109_1.png");
    EXPECT_EQ(lines.back(), "name = effect_109_16.png");
    EXPECT_TRUE(s->isShellActive);
    tick(41);
    EXPECT_FALSE(s->isShellActive);

    s->SpeedUpSurvivorFireRate(1);
    EXPECT_EQ(s->fireRateFactor, 0.5f);
    tick(41);
    EXPECT_EQ(s->fireRateFactor, 1.0f);
}
