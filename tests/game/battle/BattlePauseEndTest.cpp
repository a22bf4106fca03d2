// Pause, resume, quit, the end of a run and what follows it, and the back key, on the real game
// launched from its menu and driven by taps and key presses tick by tick.
#include "battle/BattleScene.h"
#include "menus/EndUiScene.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "support/GameFixture.h"

namespace {

// Drives a launched game up to a running battle and gives the tests short ways to end, pause or
// leave it. startBattle must come first, because the other battle helpers use the pointer it sets.
class PauseEnd : public menutest::GameFixture {
protected:
    // Lets go of the battle before the base class takes its own things down. As a member, the
    // reference would otherwise last until the fixture itself is destroyed.
    void TearDown() override {
        held = nullptr;
        GameFixture::TearDown();
    }

    // Launches the game and taps PLAY through to a running battle.
    void startBattle() {
        launch();
        tapNode(button("PLAY"));
        finishTransition();
        battle = dynamic_cast<BattleScene*>(screenLayer());
        ASSERT_NE(battle, nullptr);
        held = battle;
    }

    // The key travels with one tick, so each call also moves the game on by that tick.
    void backKey() {
        eng::InputEvent key;
        key.kind = eng::InputEvent::Kind::KeyBack;
        tick(1, {key});
    }

    // Every overlay on the battle, in child order.
    std::vector<EndUiScene*> overlays() const {
        // Built afresh from the battle's children on each call, so it shows panels opened or
        // removed since the last one. The pointers own nothing.
        std::vector<EndUiScene*> out;
        for (eng::Node* child : battle->getChildren())
            if (auto* overlay = dynamic_cast<EndUiScene*>(child)) out.push_back(overlay);
        return out;
    }

    // The captain's last life goes to a projectile that lands on him, as in play.
    void killCaptain() {
        // With one life left, a single hit ends the run.
        myHero->life = 1;
        auto* e = BulletObject::create();
        const eng::Vec2 at = myHero->bodySprite->getPosition();
        e->initAnimationBullet(at.x, at.y, "zombie_bullet1.plist", "zombie_bullet1.png", "zombie_bullet1_", 6,
                               true, 0, 0, 1, 1, 0.05f, 0);
        battle->addChild(e, 101);
        // The hit is called directly instead of waiting for the frame loop, so the run ends within
        // this call and frameCounter does not move.
        battle->hitEnemyBullet(e);
        ASSERT_TRUE(battle->isRunEnded);
    }

    // Ends the run with these takings and presses `title` on the results panel.
    void endRunAndPress(const std::string& title, int coins = 0, int stars = 0) {
        // The takings go in before the captain dies, because the results panel receives its totals
        // as the run ends.
        battle->coinsCollected = coins;
        battle->starsCollected = stars;
        killCaptain();
        tick();
        tapNode(button(title));
    }

    // Null until startBattle; after RETRY it must be set again, since a new battle is then on the
    // screen.
    BattleScene* battle = nullptr;
    // The battle under test outlives a screen change, so it can still be looked at after RETRY.
    eng::RefPtr<BattleScene> held;
};

TEST_F(PauseEnd, PausingTwiceOpensOnePanelAndTheRunResumesOnTheSameFrame) {
    startBattle();
    tick(20);
    tapNode(battle->pauseButton);
    tapNode(battle->pauseButton);
    ASSERT_EQ(overlays().size(), 1u);
    EXPECT_NE(overlays()[0]->resumeButton, nullptr);
    EXPECT_EQ(endUi, overlays()[0]);
    EXPECT_TRUE(battle->isPaused);

    const int frozen = battle->frameCounter;
    // Counted just after the panel opens, before the 200 ticks could finish an action, though it
    // is compared only after them.
    const size_t actions = overlays()[0]->getNumberOfRunningActions();
    tick(200);
    EXPECT_EQ(battle->frameCounter, frozen);
    EXPECT_EQ(actions, 0u);

    tapNode(button("RESUME"));
    EXPECT_FALSE(battle->isPaused);
    EXPECT_TRUE(overlays().empty());
    EXPECT_EQ(endUi, nullptr);
    EXPECT_EQ(battle->frameCounter, frozen) << "the loop restarts with the next tick";
    tick(10);
    EXPECT_EQ(battle->frameCounter, frozen + 10);
}

// A pause stops the battle's frame loop, but not the actions running on its nodes or its touch
// handlers. The tap is stored as a target at once, while the walk towards it needs frames and so
// waits for RESUME.
TEST_F(PauseEnd, TimedActionsAndTouchHandlersGoOnWhileTheLoopIsStopped) {
    startBattle();
    tapNode(battle->pauseButton);
    const float charge = battle->specialSkillTimer->getPercentage();
    tick(40);
    EXPECT_LT(battle->specialSkillTimer->getPercentage(), charge) << "the special-skill charge runs on";
    const eng::Vec2 before = myHero->bodySprite->getPosition();
    tap({200, 150}); // below the panel, on no button
    EXPECT_EQ(battle->touchTargetX, 200) << "the steering handlers stay active";
    EXPECT_EQ(battle->touchTargetY, 150);
    tick(5);
    EXPECT_EQ(myHero->bodySprite->getPosition(), before) << "but he walks there only after RESUME";
    tapNode(button("RESUME"));
    tick(5);
    EXPECT_NE(myHero->bodySprite->getPosition(), before);
}

TEST_F(PauseEnd, TheEndShowsTheSixTotalsInRowOrderAndThePauseButtonIsDead) {
    startBattle();
    tick(30);
    // The five values set here differ from one another, so two swapped rows would show up in the
    // comparison below.
    battle->coinsCollected = 70;
    battle->starsCollected = 12;
    battle->zombiesKilled = 5;
    battle->survivorsGathered = 3;
    battle->largestSquad = 2;
    // Can be read before the kill, because killCaptain passes no tick.
    const int frames = battle->frameCounter;
    killCaptain();

    ASSERT_EQ(overlays().size(), 1u);
    EndUiScene* results = overlays()[0];
    EXPECT_EQ(results->targetTotals, (std::array<int32_t, 6>{70, 12, frames, 5, 3, 2}));
    EXPECT_EQ(battle->runDistance, frames);
    // The empty braces make six zeros: the panel knows its targets but has not begun to count up.
    EXPECT_EQ(results->shownTotals, (std::array<int32_t, 6>{})) << "set before the overlay's first frame";

    tapNode(battle->pauseButton);
    backKey();
    EXPECT_EQ(overlays().size(), 1u) << "neither the pause button nor the back key opens a pause panel";

    tick(60);
    EXPECT_EQ(battle->frameCounter, frames);
    EXPECT_EQ(results->shownTotals, results->targetTotals) << "the count-up ends on the battle's counters";
    // The coins are credited when a button on the panel is pressed, so the 70 collected here are
    // not in money yet.
    EXPECT_EQ(DateSave::money, 0) << "nothing is saved at the end itself";
}

// The captain himself is not counted: with nobody joined, the largest squad in row 5 is 0, not 1.
TEST_F(PauseEnd, ARunWithNobodyJoinedShowsZeroInBothSurvivorRows) {
    startBattle();
    tick(10);
    killCaptain();
    tick(30);
    EndUiScene* results = overlays().at(0);
    EXPECT_EQ(results->shownTotals[4], 0);
    EXPECT_EQ(results->shownTotals[5], 0);
    EXPECT_EQ(results->valueLabels[4]->getString(), "0");
    EXPECT_EQ(results->valueLabels[5]->getString(), "0");
}

TEST_F(PauseEnd, QuitCreditsTheTakingsSavesAndLeavesPlayTime) {
    DateSave::money = 0;
    startBattle();
    // Kind 1 is a coin and kind 2 a star, each worth 1 here, so the run takes 2 coins and 1 star.
    battle->addCoinAndStarLabel(300, 300, 1);
    battle->addCoinAndStarLabel(300, 300, 1);
    battle->addCoinAndStarLabel(300, 300, 2);
    tapNode(battle->pauseButton);
    tapNode(button("QUIT"));
    EXPECT_EQ(DateSave::money, 2);
    EXPECT_EQ(DateSave::starNumber, 1);
    // A run left through QUIT is credited but not counted as played, and it shows no
    // advertisement.
    EXPECT_EQ(DateSave::playTime, 0);
    EXPECT_EQ(bridgeCount("showAdGame"), 0);
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    // The transition is still going on at this point, so the credit above was made by the press
    // itself and not by the arrival at the menu.
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    finishTransition();
    EXPECT_EQ(screenName(), "FirstPage");
    // Saved, not only changed in memory.
    DateSave::resetToProcessStart();
    DateSave::getData();
    EXPECT_EQ(DateSave::money, 2);
    EXPECT_EQ(DateSave::starNumber, 1);
    EXPECT_EQ(DateSave::playTime, 0);
}

TEST_F(PauseEnd, RetryShowsAnAdvertisementEveryThirdTimeStartingWithTheFirst) {
    startBattle();
    // One entry per run: the first and the fourth show an advertisement, so the running total goes
    // 1, 1, 1, 2.
    const bool shown[] = {true, false, false, true};
    int ads = 0;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        endRunAndPress("RETRY", 10, 1);
        if (shown[run]) ++ads;
        EXPECT_EQ(bridgeCount("showAdGame"), ads);
        EXPECT_EQ(DateSave::playTime, run + 1);
        EXPECT_EQ(DateSave::money, 10 * (run + 1));
        EXPECT_TRUE(overlays().empty()) << "RETRY takes the panel away";
        finishTransition();
        // RETRY puts up a new scene, so both pointers move on to it; otherwise the next round
        // would end the old battle again.
        battle = dynamic_cast<BattleScene*>(screenLayer());
        ASSERT_NE(battle, nullptr);
        held = battle;
        // The new battle may already have run some frames while the transition finished, so the
        // counter is given an upper bound instead of being compared with 0.
        EXPECT_LE(battle->frameCounter, 42) << "a new run";
    }
    DateSave::resetToProcessStart();
    DateSave::getData();
    EXPECT_EQ(DateSave::playTime, 4);
    EXPECT_EQ(DateSave::money, 40);
}

// The stored counters are 32-bit in the file: the takings and the run count stop at the top instead
// of wrapping to a negative number, on every way out of a run; a negative stored value is left as is.
TEST_F(PauseEnd, CountersStopAtTheTopOfThirtyTwoBits) {
    constexpr int kTop = 2147483647;
    struct Case {
        const char* button;
        int money, stars, playTime; // stored before the run
        int coins, starsTaken;      // the run's takings
        int moneyAfter, starsAfter, playTimeAfter;
    };
    // In the first row kTop - 5 plus 10 would pass the top by 5 and stays at kTop. The QUIT row
    // reaches the top exactly with kTop - 2 plus 2. In the last row negative values are added to
    // as usual: -100 + 10 = -90, and -5 plus one run is -4.
    const Case cases[] = {
        {"RETRY", kTop - 5, kTop - 1, kTop, 10, 3, kTop, kTop, kTop},
        {"UPGRADE", kTop, kTop, kTop - 1, 1, 1, kTop, kTop, kTop},
        {"QUIT", kTop - 2, kTop, kTop, 2, 9, kTop, kTop, kTop},
        {"RETRY", -100, -3, -5, 10, 1, -90, -2, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from money " + std::to_string(c.money));
        // The store is filled before the launch, so that the game starts out with these values.
        auto* store = eng::KeyValueStore::getInstance();
        store->setIntegerForKey("money", c.money);
        store->setIntegerForKey("starNumber", c.stars);
        store->setIntegerForKey("playTime", c.playTime);
        startBattle();
        // QUIT sits on the pause panel, so this row pauses a living run, while RETRY and UPGRADE
        // need the results panel of an ended one.
        if (std::string(c.button) == "QUIT") {
            battle->coinsCollected = c.coins;
            battle->starsCollected = c.starsTaken;
            tapNode(battle->pauseButton);
            tapNode(button("QUIT"));
        } else {
            endRunAndPress(c.button, c.coins, c.starsTaken);
        }
        // Read from the store and not from DateSave, so a value changed only in memory would fail
        // here.
        EXPECT_EQ(store->getIntegerForKey("money", 0), c.moneyAfter);
        EXPECT_EQ(store->getIntegerForKey("starNumber", 0), c.starsAfter);
        EXPECT_EQ(store->getIntegerForKey("playTime", 0), c.playTimeAfter);
        finishTransition();
        // Each row needs a freshly launched game. The reference goes first, since it would keep
        // the old battle alive after its screen is dropped.
        held = nullptr;
        dropScreens();
        app.reset();
    }
}

TEST_F(PauseEnd, TwoFingersOnRetryCreditTheRunOnce) {
    startBattle();
    battle->coinsCollected = 9;
    killCaptain();
    tick();
    eng::Button* retry = button("RETRY");
    ASSERT_NE(retry, nullptr);
    // The middle of the button in world coordinates, where both fingers land.
    const eng::Vec2 at = retry->convertToWorldSpace(
        eng::Vec2(retry->getContentSize().width * 0.5f, retry->getContentSize().height * 0.5f));
    eng::InputEvent down = touch(eng::InputEvent::Kind::TouchesBegan, at, 1);
    // The second finger, with its own id, is added to the same event, so both go down in one tick
    // and both lift in the next.
    down.touches.push_back(touch(eng::InputEvent::Kind::TouchesBegan, at, 2).touches[0]);
    eng::InputEvent up = touch(eng::InputEvent::Kind::TouchesEnded, at, 1);
    up.touches.push_back(touch(eng::InputEvent::Kind::TouchesEnded, at, 2).touches[0]);
    tick(1, {down});
    tick(1, {up});
    // Crediting the run once per finger would give 18 coins and 2 runs.
    EXPECT_EQ(DateSave::money, 9);
    EXPECT_EQ(DateSave::playTime, 1);
}

TEST_F(PauseEnd, UpgradeKeepsThePanelUntilTheShopReplacesTheBattleAndTheShopShowsTheNewCoins) {
    DateSave::money = 0;
    startBattle();
    endRunAndPress("UPGRADE", 120, 4);
    EXPECT_EQ(DateSave::money, 120);
    EXPECT_EQ(DateSave::playTime, 1);
    EXPECT_EQ(bridgeCount("showAdGame"), 1);
    EXPECT_EQ(overlays().size(), 1u) << "the results panel stays attached";
    // The incoming screen already counts as the current one while the transition runs, so the name
    // is the same before and after it finishes.
    EXPECT_EQ(screenName(), "UpgradePage");
    finishTransition();
    EXPECT_EQ(screenName(), "UpgradePage");
    EXPECT_EQ(labelText("coinLabel"), "120");
}

// Walks through the game in one go, pressing the back key on each screen in turn. The steps build
// on each other: playTime is 1 after UPGRADE and 2 after the shop's BACK, so a press that wrongly
// acted in between would show in the count.
TEST_F(PauseEnd, TheBackKeyPressesTheButtonAPlayerWouldReachFor) {
    startBattle();
    backKey();
    ASSERT_EQ(overlays().size(), 1u) << "in a running battle: the pause button";
    EXPECT_TRUE(battle->isPaused);
    backKey();
    EXPECT_TRUE(overlays().empty()) << "on the pause panel: RESUME";
    EXPECT_FALSE(battle->isPaused);

    killCaptain();
    backKey();
    EXPECT_EQ(overlays().size(), 1u) << "on the results panel: nothing";
    EXPECT_EQ(screenName(), "BattleScene");

    tapNode(button("UPGRADE"));
    backKey();
    EXPECT_EQ(screenName(), "UpgradePage") << "during the wipe: nothing";
    // Still the 1 from UPGRADE: had the key reached the shop's BACK during the transition, it
    // would be 2.
    EXPECT_EQ(DateSave::playTime, 1);
    finishTransition();

    backKey();
    EXPECT_EQ(DateSave::playTime, 2) << "in the shop: BACK";
    finishTransition();
    EXPECT_EQ(screenName(), "FirstPage");

    backKey();
    // One more tick gives a screen change set off by the key time to show before the checks.
    tick();
    EXPECT_EQ(screenName(), "FirstPage") << "on the main menu: nothing";
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());

    tapNode(button("ACHIEVEMENT"));
    auto* menu = dynamic_cast<FirstPage*>(screenLayer());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->achievementPage, nullptr);
    backKey();
    // The achievements page belongs to the menu and is not a screen of its own, so closing it
    // clears this pointer and leaves the screen name as it was.
    EXPECT_EQ(menu->achievementPage, nullptr) << "on the achievements page: CLOSE";
    EXPECT_EQ(screenName(), "FirstPage");
}

} // namespace
