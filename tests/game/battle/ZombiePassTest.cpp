#include "FieldSupport.h"
#include "support/BattleFixture.h"

#include <cmath>

// A zombie whose counter starts at s attacks on its (200 - s)-th pass, then every 200 passes.
TEST_F(BattleRun, FirstAttackOnTheTwoHundredMinusSthPass) {
    start();
    runToFrame(1);
    holdFire(*battle);
    for (int s : {0, 37, 100}) {
        SCOPED_TRACE(s);
        ZombieObject* z = placeZombie(*battle, 320, 900);
        z->attackCounter = s;
        z->life = 0; // a dead zombie never attacks: use a live twin to count
        ZombieObject* live = placeZombie(*battle, 400, 900);
        live->attackCounter = s;
        tick(200 - s - 1);
        EXPECT_EQ(live->state, 1);
        tick();
        EXPECT_EQ(live->state, 3);
        EXPECT_EQ(z->state, 1);
        // Attack over after 0.9 s; the next one comes 200 passes after the first.
        tick(199);
        EXPECT_EQ(live->state, 1);
        tick();
        EXPECT_EQ(live->state, 3);
        for (auto* each : {z, live})
            each->isRemovable = true;
        tick();
        tick();
    }
}

// The projectile leaves on the frame the attack's third frame shows, once per attack, one per start point;
// all of one throw fly parallel.
TEST_F(BattleRun, ProjectileOnTheThirdAttackFrame) {
    start();
    runToFrame(1);
    myHero->bodySprite->setPosition(320, 200);
    struct Case {
        int kind;
        size_t count;
        float speed;
        std::vector<float> startXs;
    };
    const Case cases[] = {{1, 1, 6, {300}}, {2, 2, 7, {280, 320}}, {3, 3, 9, {270, 330, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        battle->enemyBulletList.clear();
        ZombieObject* z = placeZombie(*battle, 300, 800, c.kind);
        z->attackCounter = 199;
        tick(); // attack starts in this pass
        ASSERT_EQ(z->state, 3);
        tick(4);
        EXPECT_EQ(battle->enemyBulletList.size(), 0u);
        tick();
        EXPECT_TRUE(z->showsShotFrame());
        ASSERT_EQ(battle->enemyBulletList.size(), c.count);
        EXPECT_TRUE(z->hasShot);
        for (size_t i = 0; i < c.count; ++i) {
            const BulletObject* p = battle->enemyBulletList.at(i);
            EXPECT_FLOAT_EQ(p->velocityX, battle->enemyBulletList.at(0)->velocityX);
            EXPECT_FLOAT_EQ(p->velocityY, battle->enemyBulletList.at(0)->velocityY);
            EXPECT_NEAR(std::hypot(p->velocityX, p->velocityY), c.speed, 1e-4);
            EXPECT_FLOAT_EQ(p->damage, 1.0f);
            EXPECT_EQ(p->getLocalZOrder(), 101);
        }
        tick(3);
        EXPECT_EQ(battle->enemyBulletList.size(), c.count); // one throw per attack
        // The projectile's own clip loops forever.
        EXPECT_EQ(battle->enemyBulletList.at(0)->bulletSprite->getImageName().rfind(
                      "zombie_bullet" + std::to_string(c.kind) + "_", 0),
                  0u);
        z->isRemovable = true;
        tick();
    }
}

// The aim from the zombie to the captain at (320, 200): angle counter-clockwise from +x, rotation its
// truncated degrees. A zombie on the captain throws straight down, as one straight above him does.
TEST_F(BattleRun, ProjectileAim) {
    start();
    myHero->bodySprite->setPosition(320, 200);
    struct Case {
        const char* name;
        float x, y;
        float vx, vy;
        float rotation;
    };
    const float s45 = static_cast<float>(6 * std::sqrt(0.5));
    const Case cases[] = {
        {"level, to the left", 100, 200, 6, 0, 0}, {"level, to the right", 500, 200, -6, 0, 180},
        {"straight above", 320, 700, 0, -6, -90},  {"straight below", 320, 50, 0, 6, 90},
        {"on the captain", 320, 200, 0, -6, -90},  {"above and to the left", 220, 300, s45, -s45, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle->enemyBulletList.clear();
        battle->addEnemyBullet(c.x, c.y, 1);
        ASSERT_EQ(battle->enemyBulletList.size(), 1u);
        const BulletObject* p = battle->enemyBulletList.at(0);
        EXPECT_TRUE(std::isfinite(p->velocityX) && std::isfinite(p->velocityY));
        EXPECT_NEAR(p->velocityX, c.vx, 1e-4);
        EXPECT_NEAR(p->velocityY, c.vy, 1e-4);
        EXPECT_FLOAT_EQ(p->bulletSprite->getRotation(), c.rotation);
        EXPECT_FLOAT_EQ(p->bulletSprite->getPositionX(), c.x);
    }
    battle->enemyBulletList.clear();
    for (int kind : {0, 4, -1})
        battle->addEnemyBullet(100, 200, kind);
    EXPECT_EQ(battle->enemyBulletList.size(), 0u);
}

// Projectiles move every frame and are removed past the margins: 200 below, 200 above, 200 to the sides.
TEST_F(BattleRun, ProjectilesLeaveBeyondTheMargins) {
    start();
    const float H = battle->visibleSize.height;
    myHero->bodySprite->setPosition(320, H + 1000); // aim up
    battle->addEnemyBullet(320, H + 150, 1);
    ASSERT_EQ(battle->enemyBulletList.size(), 1u);
    tick(8); // 150 + 8 x 6 = 198 above the top: still there
    ASSERT_EQ(battle->enemyBulletList.size(), 1u);
    EXPECT_FLOAT_EQ(battle->enemyBulletList.at(0)->bulletSprite->getPositionY(), H + 198);
    tick();
    EXPECT_EQ(battle->enemyBulletList.size(), 0u);
}

// A zombie falls, blinks and is removed; every third dead zombie removed drops a coin and a star at its
// world position. A zombie that scrolls away alive is removed without counting.
TEST_F(BattleRun, DeadZombiesCountAndEveryThirdDrops) {
    start();
    runToFrame(1);
    ZombieObject* alive = placeZombie(*battle, 200, -150);
    alive->state = 3; // standing: scrolls at one pixel a frame
    for (int i = 0; i < 3; ++i) {
        ZombieObject* z = placeZombie(*battle, 300 + 10.0f * static_cast<float>(i), 600);
        z->attackCounter = 0;
        z->life = 0;
        z->FalldownZombie();
    }
    tick(50);
    EXPECT_FLOAT_EQ(alive->bodySprite->getPositionY(), -200);
    tick();
    EXPECT_EQ(battle->zombieList.size(), 3u); // the live one left below -200
    EXPECT_EQ(battle->fallenZombieCount, 0);
    // Fall 0.4 s (16 steps after the first at progress 0), then the blink, started inside that step,
    // takes its own first step and 40 more: removed in the 58th tick.
    tick(6);
    EXPECT_EQ(battle->zombieList.size(), 3u);
    tick();
    // All three became removable in one step; removing the first moves the second into its index, so
    // the pass takes the first and the third and the second goes one frame later.
    EXPECT_EQ(battle->zombieList.size(), 1u);
    EXPECT_EQ(battle->fallenZombieCount, 2);
    EXPECT_EQ(battle->coinList.size(), 0u);
    tick();
    EXPECT_EQ(battle->zombieList.size(), 0u);
    EXPECT_EQ(battle->fallenZombieCount, 3);
    ASSERT_EQ(battle->coinList.size(), 2u);
    // The third removed, the middle zombie, stood at x 310; its world point is its body y + F.
    EXPECT_FLOAT_EQ(battle->coinList.at(0)->worldX, 290);
    EXPECT_FLOAT_EQ(battle->coinList.at(1)->worldX, 330);
    EXPECT_FLOAT_EQ(battle->coinList.at(0)->worldY, 601); // placed at y 600 on frame 1, never walked
    EXPECT_EQ(battle->zombiesKilled, 0);
}

// A zombie killed during its attack falls at once and never walks or throws again.
TEST_F(BattleRun, ZombieKilledMidAttack) {
    start();
    runToFrame(1);
    myHero->bodySprite->setPosition(320, 200);
    ZombieObject* z = placeZombie(*battle, 300, 800);
    z->attackCounter = 199;
    tick(2);
    ASSERT_EQ(z->state, 3);
    z->life = 0;
    z->FalldownZombie();
    tick(10);
    EXPECT_EQ(battle->enemyBulletList.size(), 0u);
    EXPECT_EQ(z->state, 2);
    const float worldY = z->worldY;
    tick(10);
    EXPECT_FLOAT_EQ(z->worldY, worldY); // a falling zombie no longer walks
}
