#include "PickupSupport.h"

#include <string>
#include <vector>

// Tool crates on a real battle: each tool's strength or length by saved level (levels 0 and 4 take the
// Other column), its effect seen over the frames of a run, and its flash.

namespace {

int visibleSegments(const BattleScene& battle) {
    int shown = 0;
    for (eng::Sprite* segment : battle.lifeSegments)
        shown += segment->isVisible() ? 1 : 0;
    return shown;
}

// A zombie projectile of damage 1 on the captain's body.
BulletObject* projectileOnCaptain(BattleScene& battle) {
    auto* shot = BulletObject::create();
    eng::Vec2 at = myHero->bodySprite->getPosition();
    shot->initEasyBullet(at.x, at.y, "bullet_1.png", 0, 0, 1, 1, 0, 0);
    battle.addChild(shot, 101);
    battle.enemyBulletList.pushBack(shot);
    return shot;
}

} // namespace

// The medical kit heals the captain and every squad member by 1, 2 or 3 up to each one's maximum,
// never a survivor still waiting, and shows its flash for 1.0 s at the screen centre.
TEST_F(BattleRun, MedicalKitByLevel) {
    struct Case {
        int level;
        int life;
        int maxLife;
        int expected;
    };
    const std::vector<Case> cases = {
        {3, 4, 5, 5}, // capped at the maximum
        {3, 5, 5, 5}, // full life: nothing but the flash
        {1, 2, 5, 3}, {2, 2, 8, 4}, {3, 2, 8, 5},
        {0, 2, 5, 2}, {4, 2, 5, 2}, // out-of-range levels heal nothing
        {3, 7, 5, 7},               // a life above its maximum is not lowered by a heal
    };
    start();
    SurvivorObject* low = addSquadMember(*battle, 1, 1, 5, {200, 300});
    SurvivorObject* high = addSquadMember(*battle, 3, 4, 5, {440, 300});
    auto* waiting = SurvivorObject::create();
    waiting->initWaitSurvivor(300, 2000, "survivor1_wait.png", 2, 0);
    waiting->initRunSurvivor(300, 2000, "survivor2_move.plist", "survivor2_move.png", "survivor2_move_", 6, 2,
                             0.1f);
    waiting->life = 1;
    waiting->maxLife = 5;
    battle->addChild(waiting, 165);
    battle->survivorList.pushBack(waiting);
    tick();

    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", life " + std::to_string(c.life) + " of " +
                     std::to_string(c.maxLife));
        DateSave::tool_state_1 = c.level;
        myHero->maxLife = c.maxLife;
        myHero->life = c.life;
        low->life = 1;
        high->life = 4;
        size_t flashes = toolEffects(*battle).size();

        battle->applyToolEffect(7);

        EXPECT_EQ(myHero->life, c.expected);
        EXPECT_EQ(visibleSegments(*battle), c.expected);
        int healedBy = c.level >= 1 && c.level <= 3 ? c.level : 0;
        EXPECT_EQ(low->life, 1 + healedBy);
        EXPECT_EQ(high->life, std::min(4 + healedBy, 5));
        EXPECT_EQ(waiting->life, 1);
        EXPECT_EQ(toolEffects(*battle).size(), flashes + 1);
        EXPECT_EQ(battle->activeToolKind, 0) << "the kit does not touch the ring";
    }
    // The segments on a member's card follow its life.
    int shownPips = 0;
    for (eng::Sprite* pip : low->lifePips)
        shownPips += pip->isVisible() ? 1 : 0;
    EXPECT_EQ(shownPips, low->life);

    std::vector<eng::Sprite*> flashes = toolEffects(*battle);
    ASSERT_FALSE(flashes.empty());
    eng::Sprite* flash = flashes.back();
    EXPECT_EQ(flash->getImageName(), "tool_effect_1.png");
    EXPECT_EQ(flash->getLocalZOrder(), 366);
    EXPECT_EQ(flash->getPosition(),
              eng::Vec2(battle->visibleSize.width * 0.5f, battle->visibleSize.height * 0.5f));
    tick(40);
    EXPECT_EQ(toolEffects(*battle).size(), flashes.size()) << "still fading at 0.975 s";
    tick();
    EXPECT_TRUE(toolEffects(*battle).empty()) << "removed when its 1.0 s fade ends";
}

// The speed-up: speed 9 for N x 40 frames whatever the captain's speed level, then back to his level
// speed. The ring drains from where it stands without being shown or reset; its end also restores the
// speed. The flash blinks while it fades over the N s.
TEST_F(BattleRun, SpeedUpAtLevelOne) {
    for (auto [speedLevel, baseSpeed] : std::vector<std::pair<int, int>>{{1, 5}, {2, 6}, {3, 8}}) {
        SCOPED_TRACE("speed level " + std::to_string(speedLevel));
        DateSave::resetToProcessStart();
        store({{"tool_state_2", 1}, {"hero_speed_state", speedLevel}});
        start();
        tick();
        battle->applyToolEffect(8);
        EXPECT_EQ(battle->heroSpeed, 9);
        EXPECT_EQ(battle->speedBoostCountdown, 800);
        EXPECT_EQ(battle->activeToolKind, 8);
        ASSERT_EQ(toolEffects(*battle).size(), 1u);
        eng::Sprite* flash = toolEffects(*battle).front();
        EXPECT_EQ(flash->getImageName(), "tool_effect_2.png");

        int hiddenTicks = 0;
        for (int t = 1; t <= 799; ++t) {
            tick();
            hiddenTicks += flash->isVisible() ? 0 : 1;
        }
        EXPECT_EQ(battle->heroSpeed, 9) << "still fast in the 799th frame";
        EXPECT_FALSE(battle->toolTimer->isVisible());
        EXPECT_NEAR(battle->toolTimer->getPercentage(), 0.25, 0.1) << "drained from 100 over the 20 s";
        EXPECT_NEAR(hiddenTicks, 400, 40) << "30 blinks, each hidden for half its period";
        tick();
        EXPECT_EQ(battle->heroSpeed, baseSpeed);
        EXPECT_EQ(battle->speedBoostCountdown, 0);
        tick();
        EXPECT_EQ(battle->activeToolKind, 0) << "the ring run ended";
        EXPECT_TRUE(toolEffects(*battle).empty());
    }
}

// Every timed tool's length by level: 20, 25, 30 s; an out-of-range level gives 30 s for the speed-up
// and the previous length (0 before the first) for the shell and the fire-rate boost.
TEST_F(BattleRun, TimedToolLengthsByLevel) {
    start();
    tick();
    struct Step {
        int level;
        int seconds;
    };
    for (auto [level, frames] :
         std::vector<std::pair<int, int>>{{2, 1000}, {3, 1200}, {0, 1200}, {4, 1200}}) {
        DateSave::tool_state_2 = level;
        battle->applyToolEffect(8);
        EXPECT_EQ(battle->speedBoostCountdown, frames) << "speed-up at level " << level;
    }
    const std::vector<Step> steps = {{0, 0}, {2, 25}, {4, 25}, {3, 30}, {0, 30}, {1, 20}};
    for (const Step& s : steps) {
        DateSave::tool_state_3 = s.level;
        DateSave::tool_state_5 = s.level;
        battle->applyToolEffect(9);
        battle->applyToolEffect(10);
        EXPECT_EQ(battle->shellToolDuration, s.seconds) << "shell at level " << s.level;
        EXPECT_EQ(myHero->shellDuration, s.seconds);
        EXPECT_EQ(battle->speedUpToolDuration, s.seconds) << "boost at level " << s.level;
        EXPECT_EQ(myHero->speedUpDuration, s.seconds);
    }
}

// The armour shell in a run: the captain and the squad of that moment take a hit without losing life
// for N s; a member who joins later does not get it. The flash blinks and fades over the N s.
TEST_F(BattleRun, ArmourShellInARun) {
    store({{"tool_state_3", 1}});
    start();
    SurvivorObject* member = addSquadMember(*battle, 1, 3, 3);
    tick();
    battle->applyToolEffect(9);
    SurvivorObject* late = addSquadMember(*battle, 2, 3, 3, {440, 300});
    EXPECT_TRUE(myHero->isShellActive);
    EXPECT_TRUE(member->isShellActive);
    EXPECT_FALSE(late->isShellActive);
    ASSERT_EQ(toolEffects(*battle).size(), 1u);
    EXPECT_EQ(toolEffects(*battle).front()->getImageName(), "tool_effect_3.png");

    tick(400);
    int life = myHero->life;
    BulletObject* shot = projectileOnCaptain(*battle);
    battle->hitEnemyBullet(shot);
    EXPECT_TRUE(shot->isSpent);
    EXPECT_EQ(myHero->life, life) << "the shield takes the hit";
    EXPECT_EQ(toolEffects(*battle).size(), 1u) << "the flash lasts the shell's 20 s";

    tick(401); // 20 s after the pickup
    EXPECT_FALSE(myHero->isShellActive);
    EXPECT_FALSE(member->isShellActive);
    EXPECT_TRUE(toolEffects(*battle).empty());
    battle->hitEnemyBullet(projectileOnCaptain(*battle));
    EXPECT_EQ(myHero->life, life - 1);
}

// The fire-rate boost in a run: a boost that starts during a reload does not shorten it, the captain
// and the squad then fire at half the interval, and of two boosts the first timer's end restores the
// factor. The flash blinks over the N s.
TEST_F(BattleRun, FireRateBoostInARun) {
    store({{"tool_state_5", 1}});
    start();
    SurvivorObject* member = addSquadMember(*battle, 1, 3, 3);
    runToFrame(80); // the captain reloads from frame 72 for 30 frames
    ASSERT_EQ(myHero->reloadCountdown, 22);
    battle->applyToolEffect(10);
    EXPECT_EQ(myHero->fireRateFactor, 0.5f);
    EXPECT_EQ(member->fireRateFactor, 0.5f);
    ASSERT_EQ(toolEffects(*battle).size(), 1u);
    EXPECT_EQ(toolEffects(*battle).front()->getImageName(), "tool_effect_4.png");
    runToFrame(101);
    EXPECT_EQ(myHero->bulletsLeft, 0) << "the running reload keeps its 30 frames";
    runToFrame(102);
    EXPECT_EQ(myHero->bulletsLeft, 6);
    // Counter 78 is the first multiple of 6 after the reload: frame 108, then every 6 frames.
    runToFrame(107);
    EXPECT_EQ(myHero->bulletsLeft, 6);
    runToFrame(108);
    EXPECT_EQ(myHero->bulletsLeft, 5);
    runToFrame(114);
    EXPECT_EQ(myHero->bulletsLeft, 4);

    runToFrame(80 + 400); // 10 s in: a second boost of 30 s
    DateSave::tool_state_5 = 3;
    battle->applyToolEffect(10);
    EXPECT_EQ(battle->speedUpToolDuration, 30);
    runToFrame(80 + 800);
    EXPECT_EQ(myHero->fireRateFactor, 0.5f);
    runToFrame(80 + 801); // the first boost's 20 s
    EXPECT_EQ(myHero->fireRateFactor, 1.0f);
    EXPECT_EQ(member->fireRateFactor, 1.0f);
}

// A helicopter call while one is present: two fly and fire. The new one's shots follow tool_state_5.
TEST_F(BattleRun, HelicopterCallWithOnePresent) {
    store({{"tool_state_5", 2}});
    start();
    tick();
    ASSERT_EQ(battle->helicopterList.size(), 1u);
    battle->applyToolEffect(11);
    ASSERT_EQ(battle->helicopterList.size(), 2u);
    HelicopterObject* first = battle->helicopterList.at(0);
    HelicopterObject* second = battle->helicopterList.at(1);
    EXPECT_EQ(second->shotsLeft, 35);
    ASSERT_EQ(toolEffects(*battle).size(), 1u);
    EXPECT_EQ(toolEffects(*battle).front()->getImageName(), "tool_effect_5.png");
    int firstShots = first->shotsLeft;
    tick(41);
    EXPECT_TRUE(toolEffects(*battle).empty()) << "a 1.0 s fade";
    tick(200);
    EXPECT_LT(first->shotsLeft, firstShots);
    EXPECT_LT(second->shotsLeft, 35);
    EXPECT_GT(second->bodySprite->getPositionY(), 0) << "the new one rises from the bottom edge";
}

// A pickup is applied only when it touches the captain, and then once; a kind outside 1..11 only
// disappears.
TEST_F(BattleRun, PickupStepAndUnknownKinds) {
    start();
    tick();
    eng::Vec2 at = myHero->bodySprite->getPosition();
    auto* far = ToolObject::create();
    far->initToolObjectFirst(at.x, at.y + 400, "box_tool_1.png", 7);
    battle->addChild(far, 89);
    EXPECT_FALSE(battle->pickUpTool(far));
    EXPECT_FALSE(far->isCollected);
    EXPECT_TRUE(toolEffects(*battle).empty());

    auto* near = ToolObject::create();
    near->initToolObjectFirst(at.x + 10, at.y, "tool_2.png", 2);
    battle->addChild(near, 89);
    EXPECT_TRUE(battle->pickUpTool(near));
    EXPECT_TRUE(near->isCollected);
    EXPECT_EQ(battle->weaponType, 2);

    for (int kind : {0, -1, 12, 99}) {
        nlohmann::json before = dump();
        size_t children = battle->getChildren().size();
        battle->applyToolEffect(kind);
        EXPECT_EQ(dump(), before) << "kind " << kind;
        EXPECT_EQ(battle->getChildren().size(), children) << "kind " << kind;
    }
}
