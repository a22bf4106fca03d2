#include "PickupSupport.h"

#include <string>
#include <vector>

// Weapon pickups on a real battle: the weapon table by saved level, the tool ring, and EndSkill2
// ending whatever activeToolKind names when a ring run ends. A pickup applied between ticks first
// steps its ring in the next tick (progress 0), so a 30 s run ends in the 1201st tick after it.

namespace {

constexpr int kRingTicks = 1201;

const char* gunKey(int kind) {
    static const std::string keys[] = {"role1_gunType_1", "role1_gunType_2", "role1_gunType_3",
                                       "role1_gunType_4", "role1_gunType_5", "role1_gunType_6"};
    return keys[kind - 1].c_str();
}

} // namespace

// Every weapon at levels 1..3 and at the out-of-range levels 0 and 4 (level 1's values; weapon 1 at
// level 1 keeps the captain's current gun). The pickup sets the gun, shows the ring empty under the
// captain with the weapon's picture, and leaves the magazine and a running reload alone.
TEST_F(BattleRun, WeaponTableBySavedLevel) {
    struct Case {
        int kind;
        int level;
        int fireInterval;
        int magazineSize;
    };
    const std::vector<Case> cases = {
        {1, 1, 12, 6}, {1, 2, 10, 7},  {1, 3, 8, 8},   {1, 0, 12, 6},  {1, 4, 12, 6},  {2, 1, 10, 10},
        {2, 2, 8, 12}, {2, 3, 7, 15},  {2, 0, 10, 10}, {2, 4, 10, 10}, {3, 1, 10, 10}, {3, 2, 8, 12},
        {3, 3, 6, 15}, {3, 0, 10, 10}, {3, 4, 10, 10}, {4, 1, 15, 3},  {4, 2, 15, 5},  {4, 3, 15, 7},
        {4, 0, 15, 3}, {4, 4, 15, 3},  {5, 1, 8, 16},  {5, 2, 6, 18},  {5, 3, 5, 20},  {5, 0, 8, 16},
        {5, 4, 8, 16}, {6, 1, 6, 20},  {6, 2, 5, 25},  {6, 3, 5, 30},  {6, 0, 6, 20},  {6, 4, 6, 20},
    };
    start();
    tick();
    for (const Case& c : cases) {
        SCOPED_TRACE("weapon " + std::to_string(c.kind) + " at level " + std::to_string(c.level));
        // The captain's own gun, part-way through a reload with two shots left.
        myHero->fireInterval = 12;
        myHero->magazineSize = 6;
        myHero->bulletsLeft = 2;
        myHero->reloadCountdown = 7;
        battle->weaponType = 0;
        battle->activeToolKind = 0;
        battle->toolTimer->setVisible(false);
        battle->toolTimer->setPercentage(55);
        store({{gunKey(c.kind), c.level}});
        DateSave::getData();

        battle->applyToolEffect(c.kind);

        EXPECT_EQ(myHero->fireInterval, c.fireInterval);
        EXPECT_EQ(myHero->magazineSize, c.magazineSize);
        EXPECT_EQ(myHero->bulletsLeft, 2);
        EXPECT_EQ(myHero->reloadCountdown, 7);
        EXPECT_EQ(battle->weaponType, c.kind);
        EXPECT_EQ(battle->activeToolKind, c.kind);
        EXPECT_EQ(battle->toolIcon->getImageName(), "tool_" + std::to_string(c.kind) + ".png");
        EXPECT_TRUE(battle->toolTimer->isVisible());
        EXPECT_EQ(battle->toolTimer->getPercentage(), 0);
        eng::Vec2 body = myHero->bodySprite->getPosition();
        EXPECT_EQ(battle->toolTimer->getPosition(), eng::Vec2(body.x, body.y - 60));
    }
}

// Weapon 6 at level 3: a shot every 5 frames and 30 shots a magazine while it lasts; the ring fills
// over the 30 s and its end gives back the captain's own gun (12 / 6, weaponType 0) and hides it.
TEST_F(BattleRun, WeaponSixAtLevelThreeForThirtySeconds) {
    store({{"role1_gunType_6", 3}});
    start();
    tick();
    battle->applyToolEffect(6);

    std::vector<int> shotFrames;
    std::vector<int> magazineShots; // shots between two reloads
    int shotsSinceReload = 0;
    for (int t = 1; t < kRingTicks; ++t) {
        int before = myHero->bulletsLeft;
        bool reloading = myHero->reloadCountdown > 0;
        tick();
        if (myHero->bulletsLeft == before - 1) {
            shotFrames.push_back(battle->frameCounter);
            ++shotsSinceReload;
        }
        if (reloading && myHero->reloadCountdown == 0) {
            EXPECT_EQ(myHero->bulletsLeft, 30) << "a reload fills the weapon's magazine";
            magazineShots.push_back(shotsSinceReload);
            shotsSinceReload = 0;
        }
        if (t == 600) {
            EXPECT_NEAR(battle->toolTimer->getPercentage(), 50, 0.2);
        }
    }
    EXPECT_EQ(battle->weaponType, 6) << "still held in the last tick of the 30 s";
    ASSERT_GE(magazineShots.size(), 3u);
    // The first magazine was the 6 shots the captain had left; every full one holds 30.
    EXPECT_EQ(magazineShots[0], 6);
    for (size_t i = 1; i < magazineShots.size(); ++i)
        EXPECT_EQ(magazineShots[i], 30);
    int fiveFrameGaps = 0;
    for (size_t i = 1; i < shotFrames.size(); ++i)
        fiveFrameGaps += shotFrames[i] - shotFrames[i - 1] == 5 ? 1 : 0;
    // Every gap is 5 frames except the one across each reload.
    EXPECT_EQ(fiveFrameGaps, static_cast<int>(shotFrames.size() - 1 - magazineShots.size()));

    tick();
    EXPECT_EQ(battle->weaponType, 0);
    EXPECT_EQ(battle->activeToolKind, 0);
    EXPECT_EQ(myHero->fireInterval, 12);
    EXPECT_EQ(myHero->magazineSize, 6);
    EXPECT_FALSE(battle->toolTimer->isVisible());
    EXPECT_EQ(battle->toolTimer->getPercentage(), 100);
}

// A second weapon 10 s after the first: it keeps running until the first ring run ends, 20 s later,
// and that end gives back the captain's own gun, not the first weapon. Weapon 1 at level 1 keeps the
// gun it finds (here weapon 4's) and only changes the bullets. The second run's end finds nothing.
TEST_F(BattleRun, SecondWeaponEndsWithTheFirstRingRun) {
    struct Case {
        int first;
        int firstLevel;
        int second;
        int secondLevel;
        int fireInterval; // while the second is held
        int magazineSize;
    };
    const std::vector<Case> cases = {
        {0, 1, 1, 1, 12, 6}, // weapon 1 at level 1 while holding nothing
        {4, 1, 1, 1, 15, 3}, {4, 2, 1, 1, 15, 5}, {4, 3, 1, 1, 15, 7}, {2, 2, 5, 3, 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("weapon " + std::to_string(c.second) + " after " + std::to_string(c.first));
        DateSave::resetToProcessStart();
        if (c.first != 0) store({{gunKey(c.first), c.firstLevel}});
        store({{gunKey(c.second), c.secondLevel}});
        start();
        tick();
        int ticksToFirstEnd = kRingTicks;
        if (c.first != 0) {
            battle->applyToolEffect(c.first);
            tick(400);
            ticksToFirstEnd -= 400;
        }
        battle->applyToolEffect(c.second);
        EXPECT_EQ(battle->weaponType, c.second);
        EXPECT_EQ(myHero->fireInterval, c.fireInterval);
        EXPECT_EQ(myHero->magazineSize, c.magazineSize);

        tick(ticksToFirstEnd - 1);
        EXPECT_EQ(battle->weaponType, c.second);
        tick();
        EXPECT_EQ(battle->weaponType, 0);
        EXPECT_EQ(battle->activeToolKind, 0);
        EXPECT_EQ(myHero->fireInterval, 12);
        EXPECT_EQ(myHero->magazineSize, 6);
        EXPECT_FALSE(battle->toolTimer->isVisible());

        tick(kRingTicks - ticksToFirstEnd + 1); // past the second run's end
        EXPECT_EQ(battle->weaponType, 0);
        EXPECT_EQ(myHero->fireInterval, 12);
        EXPECT_FALSE(battle->toolTimer->isVisible());
    }
}

// A speed-up while a weapon is held takes over activeToolKind: the weapon's ring run ends the speed-up
// (its countdown still running), the speed-up's own run later finds nothing, and the weapon is never
// ended.
TEST_F(BattleRun, SpeedUpWhileAWeaponIsHeld) {
    store({{"role1_gunType_3", 2}, {"tool_state_2", 3}, {"hero_speed_state", 2}});
    start();
    myHero->isShellActive = true; // zombie projectiles must not end the run within these minutes
    tick();
    battle->applyToolEffect(3);
    tick(400);
    battle->applyToolEffect(8);
    EXPECT_EQ(battle->activeToolKind, 8);
    EXPECT_EQ(battle->heroSpeed, 9);
    EXPECT_TRUE(battle->toolTimer->isVisible()) << "the speed-up neither shows nor hides the ring";

    tick(kRingTicks - 400);
    EXPECT_EQ(battle->activeToolKind, 0);
    EXPECT_EQ(battle->heroSpeed, 6);
    EXPECT_GT(battle->speedBoostCountdown, 0);
    EXPECT_FALSE(battle->toolTimer->isVisible());
    EXPECT_EQ(battle->weaponType, 3);

    tick(2400); // past the speed-up's own ring run and its countdown, and on for a minute
    EXPECT_EQ(battle->speedBoostCountdown, 0);
    EXPECT_EQ(battle->heroSpeed, 6);
    EXPECT_EQ(battle->weaponType, 3);
    EXPECT_EQ(myHero->fireInterval, 8);
    EXPECT_EQ(myHero->magazineSize, 12);
}
