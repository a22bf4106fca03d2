/*
 * Runs the first menu screen inside a launched game, finding its buttons by title and driving them
 * with synthetic touches. Each test launches first, then compares the page's own fields, the music
 * state, the director's flags and the current screen's name with what the touch should have
 * caused. Saved coins go into the key-value store before the launch, because the page is checked
 * right after it. Tests that launch several times drop the old screens before each pass.
 */
#include "support/GameFixture.h"

#include "menus/FirstPage.h"
#include "scene/Sprite.h"

namespace {

using menutest::GameFixture;

// The sound device's side of the requests, in order: "play", "stop".
class MusicLog : public eng::AudioDevice {
public:
    // Effects and volume changes stay out of the log; an entry for one of them could land at the
    // index where a test expects "stop".
    void playEffect(const std::string&) override {}
    void playMusic(const std::string&, bool) override { calls.push_back("play"); }
    void stopMusic() override { calls.push_back("stop"); }
    void setMusicVolume(float) override {}
    // Grows for as long as the log is the device, so a test notes the size before its action and
    // reads from there on.
    std::vector<std::string> calls;
};

class Menu : public GameFixture {
protected:
    // Null when the layer on show is of another type, so tests that may have left the menu must
    // check before using it.
    FirstPage* menu() { return dynamic_cast<FirstPage*>(screenLayer()); }
    void storeMoney(int coins) { eng::KeyValueStore::getInstance()->setIntegerForKey("money", coins); }
    // Counts the pages among the menu's direct children instead of trusting the achievementPage
    // field, which can point to one page at most and would hide a second.
    int pagesOpen() {
        // With another screen on show the answer is -1, so a check for 0 pages cannot pass by
        // accident after the menu has gone.
        if (!menu()) return -1;
        int n = 0;
        for (eng::Node* child : menu()->getChildren())
            if (child->getName() == "achievementPage") ++n;
        return n;
    }
};

TEST_F(Menu, ShowsTheSavedCoinsGrowingRightFromThePanelMiddle) {
    // Zero must show as "0" and not as an empty label; seven digits test the width.
    for (int coins : {0, 1234567}) {
        SCOPED_TRACE(coins);
        dropScreens();
        storeMoney(coins);
        launch();
        FirstPage* page = menu();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->coinLabel->getString(), std::to_string(coins));
        const eng::Size panel = page->coinPanel->getContentSize();
        // With a zero width the x positions expected below would all be 0 and would prove nothing
        // about the layout.
        EXPECT_GT(panel.width, 0) << "the panel picture did not load";
        EXPECT_EQ(page->coinPanel->getPosition(), eng::Vec2(0.6f * panel.width, 96.0f));
        EXPECT_EQ(page->menuCoinIcon->getParent(), page->coinPanel);
        EXPECT_EQ(page->menuCoinIcon->getPosition(), eng::Vec2(0.2f * panel.width, 0.5f * panel.height));
        EXPECT_EQ(page->coinLabel->getParent(), page->coinPanel);
        // Anchor x of 0 puts the label's left edge on its position, so added digits extend it to
        // the right only. On a panel 200 wide the text would start at 100 whatever the count.
        EXPECT_EQ(page->coinLabel->getAnchorPoint(), eng::Vec2(0, 0.5f));
        EXPECT_EQ(page->coinLabel->getPosition(), eng::Vec2(0.5f * panel.width, 0.5f * panel.height));
        EXPECT_EQ(page->coinLabel->getLocalZOrder(), 307);
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        EXPECT_EQ(page->coinLabel->getTextColor(), (eng::Color4B{253, 180, 5, 255}));
        // The whole count stays on the screen.
        const eng::Vec2 right =
            page->coinLabel->convertToWorldSpace(eng::Vec2(page->coinLabel->getContentSize().width, 0));
        EXPECT_LT(right.x, 640.0f);
    }
}

TEST_F(Menu, ButtonsStackDownTheMiddle) {
    // The design stays 640 wide, so this device is 640 * 1280 / 720 = 1137.8 units high, taken as
    // 1138 below. PLAY then sits at 0.8 * 1138 = 910.4 and EXIT at 569.
    launch(eng::Size{720, 1280});
    const char* titles[] = {"PLAY", "UPGRADE", "ACHIEVEMENT", "EXIT"};
    const float heights[] = {0.8f, 0.7f, 0.6f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        eng::Button* b = button(titles[i]);
        ASSERT_NE(b, nullptr) << titles[i];
        EXPECT_EQ(b->getPosition(), eng::Vec2(320.0f, 1138.0f * heights[i])) << titles[i];
        EXPECT_EQ(b->getNormalImage(), "upgradeui/btn_1.png");
        EXPECT_FLOAT_EQ(b->getTitleFontSize(), 38.0f);
    }
}

TEST_F(Menu, ScreenChangesStopTheMusicAndWipeToTheNextScreen) {
    struct Case {
        const char* title;
        const char* next;
    };
    for (const Case& c : {Case{"PLAY", "BattleScene"}, Case{"UPGRADE", "UpgradePage"}}) {
        SCOPED_TRACE(c.title);
        dropScreens();
        launch();
        MusicLog music;
        eng::AudioEngine::getInstance()->setDevice(&music);
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/bg1.mp3", true);
        // Starting the track may itself add entries, so only those from this index on belong to
        // the tap.
        const size_t before = music.calls.size();
        tapNode(button(c.title));
        // Stopped by the menu before the next screen is built (the battle then starts its own track).
        ASSERT_GT(music.calls.size(), before);
        EXPECT_EQ(music.calls[before], "stop");
        EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
        // The new screen already counts as the current one while the wipe is still running; the
        // same name is checked again once it has finished.
        EXPECT_EQ(screenName(), c.next);
        finishTransition();
        EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
        EXPECT_EQ(screenName(), c.next);
        // The log is local to this pass, so the engine has to drop its pointer before the object
        // goes out of scope.
        eng::AudioEngine::getInstance()->setDevice(nullptr);
    }
}

TEST_F(Menu, ExitStopsTheMusicAndEndsTheMainLoop) {
    launch();
    eng::AudioEngine::getInstance()->playBackgroundMusic("sound/bg1.mp3", true);
    tapNode(button("EXIT"));
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_TRUE(eng::Director::getInstance()->hasEnded());
}

TEST_F(Menu, ATouchDraggedOffAButtonDoesNothing) {
    launch();
    const eng::Vec2 play = button("PLAY")->getPosition();
    // Well below the lowest button, EXIT, whose centre is at 0.5 * 960 = 480, so the release hits
    // no other button.
    const eng::Vec2 away(320, 50);
    // Each phase of the touch gets its own tick, so the button sees the press before the finger
    // leaves it.
    tick(1, {touch(eng::InputEvent::Kind::TouchesBegan, play)});
    tick(1, {touch(eng::InputEvent::Kind::TouchesMoved, away)});
    tick(1, {touch(eng::InputEvent::Kind::TouchesEnded, away)});
    // Further ticks leave room for a delayed reaction to show up before the checks.
    tick(2);
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    EXPECT_EQ(screenName(), "FirstPage");
}

TEST_F(Menu, AchievementsPageOpensClosesAndOpensTheSameAgain) {
    launch();
    eng::AudioEngine::getInstance()->playBackgroundMusic("sound/bg1.mp3", true);
    tapNode(button("ACHIEVEMENT"));
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying()); // the music goes on
    FirstPage* page = menu();
    ASSERT_NE(page->achievementPage, nullptr);
    EXPECT_EQ(page->achievementPage->getContentSize(), eng::Size(640, 960));
    EXPECT_EQ(page->achievementPage->getPosition(), eng::Vec2(320, 480));

    // The first icon's width is the column step for the whole grid, so it must be known to be
    // above zero first.
    const eng::Size a = page->achievementIcons[0]->getContentSize();
    ASSERT_GT(a.width, 0);
    std::vector<eng::Vec2> first;
    for (int n = 1; n <= 23; ++n) {
        eng::Sprite* icon = page->achievementIcons[static_cast<size_t>(n - 1)];
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getParent(), page->achievementPage);
        EXPECT_EQ(icon->getImageName(), "upgradeui/achievement_" + std::to_string(n) + ".png");
        // Integer division and remainder lay the icons out five to a row. Icon 23 gives 22 / 5 =
        // row 4 and 22 % 5 = column 2, so its centre is 2.5 icon widths + 60 across and 960 - 180
        // - 440 = 340 up.
        const float row = static_cast<float>((n - 1) / 5);
        const float column = static_cast<float>((n - 1) % 5);
        EXPECT_EQ(icon->getPosition(),
                  eng::Vec2(a.width * 0.5f + 60 + column * a.width, 960 - 180 - 110 * row))
            << n;
        first.push_back(icon->getPosition());
    }
    EXPECT_EQ(node("achievementIcons[22]"), page->achievementIcons[22]);

    tapNode(button("CLOSE"));
    // Closing must clear the field as well as remove the child, since the field is what tells the
    // code using it whether a page is there.
    EXPECT_EQ(page->achievementPage, nullptr);
    EXPECT_EQ(pagesOpen(), 0);
    EXPECT_EQ(button("CLOSE"), nullptr);

    tapNode(button("ACHIEVEMENT"));
    ASSERT_NE(page->achievementPage, nullptr);
    for (size_t i = 0; i < 23; ++i)
        EXPECT_EQ(page->achievementIcons[i]->getPosition(), first[i]) << i;
}

TEST_F(Menu, AnOpenPageTakesEveryTouchButItsClose) {
    launch();
    // The places are read while the menu is uncovered. The taps below then go to bare coordinates,
    // as a finger would, so whatever lies on top gets them.
    const eng::Vec2 play = button("PLAY")->getPosition();
    const eng::Vec2 achievement = button("ACHIEVEMENT")->getPosition();
    const eng::Vec2 exit = button("EXIT")->getPosition();
    tap(achievement);
    ASSERT_EQ(pagesOpen(), 1);

    tap(achievement); // a second page would leave the first one behind for good
    tap(play);
    tap(exit);
    tick(2);
    EXPECT_EQ(pagesOpen(), 1);
    EXPECT_EQ(screenName(), "FirstPage");
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    EXPECT_FALSE(eng::Director::getInstance()->hasEnded());

    tapNode(button("CLOSE"));
    EXPECT_EQ(pagesOpen(), 0);
    tap(play); // with the page gone the menu reacts again
    EXPECT_EQ(screenName(), "BattleScene");
}

TEST_F(Menu, TheGridStaysAnchoredToTheTopOnATallerScreen) {
    launch(eng::Size{720, 1280});
    tapNode(button("ACHIEVEMENT"));
    FirstPage* page = menu();
    // The rows hang from the top edge: the first is 180 below it, and the last, four steps of 110
    // further, is 180 + 440 = 620 below. A grid measured from the bottom would fail here while
    // still passing at 960.
    EXPECT_FLOAT_EQ(page->achievementIcons[0]->getPositionY(), 1138.0f - 180.0f);
    EXPECT_FLOAT_EQ(page->achievementIcons[22]->getPositionY(), 1138.0f - 620.0f);
}

} // namespace
