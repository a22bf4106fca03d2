#include "support/BattleFixture.h"

namespace {

int effectCount(const std::string& file) {
    const auto& counts = eng::AudioEngine::getInstance()->effectCounts();
    auto it = counts.find(file);
    return it == counts.end() ? 0 : it->second;
}

// Children of the battle layer showing `picture`.
std::vector<eng::Sprite*> spritesShowing(const BattleScene& battle, const std::string& picture) {
    std::vector<eng::Sprite*> out;
    const auto& children = battle.getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* sprite = dynamic_cast<eng::Sprite*>(children.at(i));
        if (sprite && sprite->getImageName() == picture) out.push_back(sprite);
    }
    return out;
}

eng::InputEvent twoTouches(eng::InputEvent first, const eng::InputEvent& second) {
    first.touches.push_back(second.touches.at(0));
    first.touches.back().id = 2;
    return first;
}

} // namespace

// Ready 5 s into the run; a tap calls it once: sounds, two plane shadows, ten bombs in two columns, the
// 60 s recharge; 2.1 s later every zombie in the list takes ten hits of the level's damage.
TEST_F(BattleRun, AirStrikeBombsEveryZombieTenTimes) {
    struct Case {
        int level;
        int damage;
        int fallSoundsPerKind3; // bombs that leave a life-100 zombie below 1
    };
    const Case cases[] = {{1, 31, 7}, {2, 51, 9}, {3, 101, 10}, {0, 30, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        store({{"hero_skill_state", c.level}});
        eng::AudioEngine::getInstance()->resetRecord();
        start();
        const float W = battle->visibleSize.width;
        const float H = battle->visibleSize.height;
        runToFrame(201);
        ASSERT_TRUE(battle->isSpecialSkillReady);

        // Two zombies above the top edge, out of the squad's bullets' reach (spent above H + 10); the
        // bombs hit them wherever they are.
        auto place = [&](float y, int kind, const char* atlas, const char* picture, const char* prefix) {
            auto* z = ZombieObject::create();
            z->initRunZombie(300, y, atlas, picture, prefix, 32, kind, 0.05f);
            battle->addChild(z, 66);
            battle->zombieList.pushBack(z);
            return z;
        };
        battle->zombieList.clear(); // the frame-200 formation would be hit too; keep the count exact
        ZombieObject* strong = place(1500 + 201, 3, "zombie3.plist", "zombie3.png", "zombie3_move_");
        ZombieObject* far = place(5000, 1, "zombie1_move.plist", "zombie1_move.png", "zombie1_move_");

        battle->touchTargetX = 111;
        battle->touchTargetY = 222;
        const eng::Vec2 button = battle->specialSkillTimer->getPosition();
        tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y)});
        EXPECT_FALSE(battle->isSpecialSkillReady);
        EXPECT_EQ(battle->touchTargetX, 111);
        EXPECT_EQ(battle->touchTargetY, 222);
        EXPECT_EQ(effectCount("sound/airplanejet.mp3"), 1);
        EXPECT_EQ(effectCount("sound/fallingbomb.mp3"), 10);
        EXPECT_TRUE(battle->specialSkillTimer->isVisible());

        auto shadows = spritesShowing(*battle, "plane_shadow.png");
        ASSERT_EQ(shadows.size(), 2u);
        EXPECT_FLOAT_EQ(shadows[0]->getPositionX(), 0.3f * W);
        EXPECT_FLOAT_EQ(shadows[1]->getPositionX(), 0.6f * W);
        EXPECT_EQ(shadows[0]->getLocalZOrder(), 266);
        auto bombs = spritesShowing(*battle, "emptySprite.png");
        std::vector<eng::Vec2> bombPoints;
        for (eng::Sprite* s : bombs)
            if (s->getLocalZOrder() == 106) bombPoints.push_back(s->getPosition());
        ASSERT_EQ(bombPoints.size(), 10u);
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_FLOAT_EQ(bombPoints[i].x, (i % 2 == 0 ? 0.3f : 0.6f) * W);
            EXPECT_FLOAT_EQ(bombPoints[i].y, (0.1f + 0.2f * static_cast<float>(i / 2)) * H);
        }

        // The shadows fly for 1 s and leave; the bombs land 2.1 s (84 steps after the first) after the tap.
        tick(41);
        EXPECT_EQ(spritesShowing(*battle, "plane_shadow.png").size(), 0u);
        tick(43);
        EXPECT_EQ(effectCount("sound/explosionairatrike.mp3"), 0);
        EXPECT_EQ(strong->life, 100);
        tick();
        EXPECT_EQ(effectCount("sound/explosionairatrike.mp3"), 10);
        EXPECT_EQ(strong->life, 100 - 10 * c.damage);
        EXPECT_EQ(far->life, 25 - 10 * c.damage);
        EXPECT_EQ(strong->state, 2);
        EXPECT_EQ(far->state, 2);
        // Every bomb below life 1 tells the zombie to fall again, with the sound: the kind-1 zombie falls
        // at the first bomb at every level.
        EXPECT_EQ(effectCount("sound/zombie_falldown_1.mp3"), c.fallSoundsPerKind3 + 10);
        EXPECT_EQ(battle->effectList.size(), 10u);
        EXPECT_EQ(battle->zombiesKilled, 0);
        EXPECT_EQ(battle->specialSkillTimer->getPercentage() < 100, true);
        TearDown();
        SetUp();
    }
}

// While recharging a tap on the button steers toward it; 60 s after the strike it is ready again and a
// tap calls the next one. Strike kills count toward the every-third drop but not toward the zombies
// destroyed.
TEST_F(BattleRun, AirStrikeRechargeAndDrops) {
    start();
    runToFrame(201);
    battle->zombieList.clear();
    for (int i = 0; i < 3; ++i) {
        auto* z = ZombieObject::create();
        z->initRunZombie(200 + 50.0f * static_cast<float>(i), 1500 + 201, "zombie1_move.plist",
                         "zombie1_move.png", "zombie1_move_", 32, 1, 0.05f);
        battle->addChild(z, 66);
        battle->zombieList.pushBack(z);
    }
    battle->addSpecialSkill_1();
    const eng::Vec2 button = battle->specialSkillTimer->getPosition();
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y)});
    EXPECT_EQ(battle->touchTargetX, static_cast<int>(button.x));
    EXPECT_EQ(battle->touchTargetY, static_cast<int>(button.y));
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/airplanejet.mp3"), 1);

    // The last bomb's fall restarts the clip: 0.4 s and the 1.0 s blink after the landing.
    tick(84 + 60);
    EXPECT_EQ(battle->fallenZombieCount, 3);
    EXPECT_EQ(battle->zombiesKilled, 0);
    EXPECT_EQ(battle->coinList.size(), 2u);

    // The recharge started at the strike (before the tick above) and lasts 60 s: 2400 steps after its first.
    tick(2400 - 145);
    EXPECT_FALSE(battle->isSpecialSkillReady);
    tick();
    EXPECT_TRUE(battle->isSpecialSkillReady);

    // The recharged button calls a second strike, with its own bombs and a new recharge (a new finger:
    // the first one never lifted).
    const int targetX = battle->touchTargetX;
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y, 2)});
    EXPECT_FALSE(battle->isSpecialSkillReady);
    EXPECT_EQ(battle->touchTargetX, targetX);
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/airplanejet.mp3"), 2);
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/fallingbomb.mp3"), 20);
    EXPECT_EQ(battle->specialSkillTimer->getPercentage(), 100);
}

// Two touches of one event on the charged button: the first calls the strike, the second steers.
TEST_F(BattleRun, TwoTouchesOnTheChargedButton) {
    start();
    runToFrame(201);
    ASSERT_TRUE(battle->isSpecialSkillReady);
    const eng::Vec2 button = battle->specialSkillTimer->getPosition();
    auto began = touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y);
    tick(1, {twoTouches(began, touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x + 5, button.y))});
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/airplanejet.mp3"), 1);
    EXPECT_EQ(battle->touchTargetX, static_cast<int>(button.x + 5));
    EXPECT_EQ(battle->touchTargetY, static_cast<int>(button.y));
}
