#include "support/BattleFixture.h"

// Effects started at and below the bottom edge drift down with the field while they play and are removed
// when their clips end, off screen as well; a looping one stays.
TEST_F(BattleRun, HitEffectDriftsAndIsRemovedWhenItFinishes) {
    start();
    runToFrame(10);
    battle->setHitAnimation(320, 5, "hitTank_explotion1.plist", "hitTank_explotion1.png",
                            "hitTank_explotion1_", 21, false, true, 1.5f, 0.02f);
    battle->setHitAnimation(100, 5, "soldier_hited.plist", "soldier_hited.png", "soldier_hited_", 13, true,
                            false, 2.0f, 0.03f);
    // One started below the bottom edge, already off screen, behind the looping one in the list.
    battle->setHitAnimation(500, -150, "hitTank_explotion1.plist", "hitTank_explotion1.png",
                            "hitTank_explotion1_", 21, false, false, 1.5f, 0.02f);
    ASSERT_EQ(battle->effectList.size(), 3u);
    EffectObject* once = battle->effectList.at(0);
    EffectObject* below = battle->effectList.at(2);
    EXPECT_FLOAT_EQ(once->worldY, 15);
    EXPECT_FLOAT_EQ(once->effectSprite->getPositionY(), 5);
    EXPECT_TRUE(once->effectSprite->isFlippedX());
    EXPECT_FLOAT_EQ(once->effectSprite->getScale(), 1.5f);
    EXPECT_EQ(once->getLocalZOrder(), 166);

    // 21 frames of 0.02 s: 0.42 s, finished in the 18th step after its first.
    tick(10);
    EXPECT_FLOAT_EQ(once->effectSprite->getPositionY(), -5);
    EXPECT_EQ(once->effectSprite->getImageName().rfind("hitTank_explotion1_", 0), 0u);
    EXPECT_FLOAT_EQ(below->effectSprite->getPositionY(), -160);
    tick(7);
    ASSERT_EQ(battle->effectList.size(), 3u);
    EXPECT_FALSE(once->isFinished);
    EXPECT_FALSE(below->isFinished);
    // The effect's sprite hangs on the layer, not under the effect: keep both alive to inspect them.
    eng::RefPtr<EffectObject> keepBelow(below);
    eng::RefPtr<eng::Sprite> keepBelowSprite(below->effectSprite);
    tick();
    // Both finished in one step; the looping effect between them keeps them from sharing an index.
    ASSERT_EQ(battle->effectList.size(), 1u);
    EXPECT_EQ(keepBelow->getParent(), nullptr);
    EXPECT_EQ(keepBelowSprite->getParent(), nullptr);
    EXPECT_EQ(battle->effectList.at(0)->effectSprite->getPositionX(), 100);
    tick(100);
    EXPECT_EQ(battle->effectList.size(), 1u);
}

// A coin or star adds coinValue to its count, shows "+coinValue" on a floating icon for 2 s and plays its
// sound; any other kind does nothing.
TEST_F(BattleRun, CoinAndStarLabels) {
    struct Case {
        int coinLevel;
        int kind;
        int coins;
        int stars;
        const char* sound;
        const char* icon;
        float iconX;
    };
    const Case cases[] = {
        {1, 1, 1, 0, "sound/soundcollectingcoins.mp3", "coin_icon.png", 280},
        {3, 2, 0, 3, "sound/soundcollectingexp.mp3", "star_icon.png", 300},
        {3, 0, 0, 0, nullptr, nullptr, 0},
        {3, 3, 0, 0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        store({{"hero_coin_value_state", c.coinLevel}});
        eng::AudioEngine::getInstance()->resetRecord();
        start();
        const size_t children = battle->getChildren().size();
        battle->addCoinAndStarLabel(300, 400, c.kind);
        battle->addCoinAndStarLabel(300, 400, c.kind); // two in one frame stack, each counted once
        EXPECT_EQ(battle->coinsCollected, 2 * c.coins);
        EXPECT_EQ(battle->starsCollected, 2 * c.stars);
        EXPECT_EQ(battle->coinCountLabel->getString(), std::to_string(2 * c.coins));
        EXPECT_EQ(battle->starCountLabel->getString(), std::to_string(2 * c.stars));
        const auto& sounds = eng::AudioEngine::getInstance()->effectCounts();
        if (!c.sound) {
            EXPECT_EQ(battle->getChildren().size(), children);
            EXPECT_TRUE(sounds.empty() || sounds.count("sound/soundcollectingcoins.mp3") == 0);
            TearDown();
            SetUp();
            continue;
        }
        EXPECT_EQ(sounds.at(c.sound), 2);
        ASSERT_EQ(battle->getChildren().size(), children + 2);
        auto* icon = dynamic_cast<eng::Sprite*>(battle->getChildren().at(children));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getImageName(), c.icon);
        EXPECT_EQ(icon->getLocalZOrder(), 108);
        EXPECT_FLOAT_EQ(icon->getPositionX(), c.iconX);
        auto* text = dynamic_cast<eng::Label*>(icon->getChildren().at(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), "+" + std::to_string(c.coinLevel));
        // It rises 0.1 H over 2 s while fading (80 steps after its first), then leaves.
        eng::RefPtr<eng::Sprite> keep(icon);
        tick(80);
        EXPECT_NE(icon->getParent(), nullptr);
        EXPECT_GT(icon->getOpacity(), 0);
        tick();
        EXPECT_FLOAT_EQ(icon->getPositionY(), 400 + 0.1f * battle->visibleSize.height);
        EXPECT_EQ(icon->getParent(), nullptr);
        TearDown();
        SetUp();
    }
}
