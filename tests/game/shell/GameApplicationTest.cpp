/*
 * Launches the application on a headless platform and checks what that leaves in the engine
 * singletons: the view and its scale, the visible size, the frame interval, the search paths and
 * the first screen. Two tests start through the fixture's launch(); the other two build the
 * platform and the application by hand, because they check or set state before
 * applicationDidFinishLaunching() runs. The background test sends events through tick() and
 * compares frame count, music, save file and scene with their earlier state.
 */
#include "support/GameFixture.h"

#include "director/View.h"
#include "menus/FirstPage.h"

namespace {

using menutest::GameFixture;

class Launch : public GameFixture {};

TEST_F(Launch, FixedWidthPolicyThroughTheRealLaunch) {
    struct Case {
        eng::Size device;
        float visibleHeight;
        float scale;
    };
    const Case cases[] = {
        {{640, 960}, 960, 1.0f},
        {{720, 1280}, 1138, 1.125f}, // 1280 / 1.125 = 1137.8, rounded up
        {{1080, 1920}, 1138, 1.6875f},
        {{480, 800}, 1067, 0.75f}, // shorter than the design aspect is fine too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device.width << "x" << c.device.height);
        // The cases share one process and its director, so the screens of the previous case go
        // before the next launch.
        dropScreens();
        launch(c.device);
        eng::Director* director = eng::Director::getInstance();
        // The visible width stays 640 on every device. The scale is device width / 640 and the
        // height follows from it, rounded up: 480 / 640 = 0.75 and 800 / 0.75 = 1066.7, so 1067.
        EXPECT_EQ(director->getVisibleSize(), eng::Size(640, c.visibleHeight));
        EXPECT_EQ(director->getVisibleOrigin(), eng::Vec2(0, 0));
        EXPECT_FLOAT_EQ(director->getView()->getScale(), c.scale);
        // The menu laid itself out from the size it read: PLAY at 80 % of the visible height.
        EXPECT_EQ(firstUiVisibleSize, eng::Size(640, c.visibleHeight));
        eng::Button* play = button("PLAY");
        ASSERT_NE(play, nullptr);
        EXPECT_FLOAT_EQ(play->getPositionY(), c.visibleHeight * 0.8f);
        EXPECT_FLOAT_EQ(play->getPositionX(), 320.0f);
    }
}

TEST_F(Launch, SetsTheViewIntervalAndSearchPathThenShowsTheMenuAtOnce) {
    // Both values differ from what the launch sets, so the checks below show that it adds "res"
    // behind an existing path and replaces the interval of 1.0 with 0.025.
    eng::FileUtils::getInstance()->addSearchPath("earlier");
    eng::Director::getInstance()->setAnimationInterval(1.0);

    platform = std::make_unique<eng::HeadlessPlatform>(eng::Size{640, 960});
    app = std::make_unique<GameApplication>();
    app->initSurfaceAttributes();
    EXPECT_EQ(eng::Director::getInstance()->getView(), nullptr); // handed over before any view exists

    ASSERT_TRUE(app->applicationDidFinishLaunching());
    eng::Director* director = eng::Director::getInstance();
    ASSERT_NE(director->getView(), nullptr); // no view existed: the launch made one
    EXPECT_EQ(director->getView()->getDesignResolutionSize(), eng::Size(640, 960));
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.025);
    const std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "earlier");
    EXPECT_EQ(paths[1], "res");

    // The first screen runs at once, without a transition.
    EXPECT_FALSE(director->isInTransition());
    EXPECT_EQ(screenName(), "FirstPage");
}

TEST_F(Launch, KeepsAViewTheHostAlreadyMade) {
    platform = std::make_unique<eng::HeadlessPlatform>(eng::Size{720, 1280});
    eng::Director* director = eng::Director::getInstance();
    auto* hostView = eng::View::createWithRect("host", eng::Rect(0, 0, 720, 1280), 1.0f);
    director->setView(hostView);
    director->setPlatform(platform.get());
    app = std::make_unique<GameApplication>();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_EQ(director->getView(), hostView);
    // The host's view still gets the 640 wide design: 720 / 640 = 1.125, and 1280 / 1.125 = 1137.8
    // is rounded up.
    EXPECT_EQ(director->getVisibleSize(), eng::Size(640, 1138));
}

TEST_F(Launch, BackgroundStopsTheLoopAndNothingElse) {
    launch();
    eng::AudioEngine::getInstance()->playBackgroundMusic("sound/bg1.mp3", true);
    tick(5);
    const uint64_t framesBefore = eng::Director::getInstance()->getTotalFrames();
    eng::Scene* sceneBefore = scene();

    eng::InputEvent background;
    background.kind = eng::InputEvent::Kind::Background;
    tick(1, {background});
    tick(20);
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    // Equality covers the tick that delivered the event as well, so the loop has to stop before
    // that tick counts a frame.
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), framesBefore);
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());             // music untouched
    EXPECT_FALSE(std::filesystem::exists(eng::KeyValueStore::getInstance()->filePath())); // nothing saved
    EXPECT_EQ(scene(), sceneBefore);

    eng::InputEvent foreground;
    foreground.kind = eng::InputEvent::Kind::Foreground;
    tick(1, {foreground});
    tick(3);
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
    EXPECT_GT(eng::Director::getInstance()->getTotalFrames(), framesBefore);
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_EQ(scene(), sceneBefore);
}

} // namespace
