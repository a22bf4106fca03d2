#include "support/EngineFixture.h"

#include "actions/Actions.h"
#include "director/Application.h"
#include "director/RadialWipeTransition.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "scene/Sprite.h"

#include <cmath>

using namespace eng;
using namespace eng::test;

namespace {

class DirectorTest : public CoreTest {
protected:
    std::vector<std::string> log; // outlives the scenes that write to it
};

TEST(FixedWidthPolicy, VisibleSizeFollowsTheFrameAspect) {
    struct Case {
        float w, h, visibleH;
    } cases[] = {{720, 1280, 1138}, {1080, 1920, 1138}, {640, 960, 960}, {1440, 2560, 1138}, {320, 480, 960}};
    for (const Case& c : cases) {
        View view("t", {c.w, c.h});
        view.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        EXPECT_EQ(view.getVisibleSize(), Size(640, c.visibleH)) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(view.getScale(), c.w / 640);
        EXPECT_EQ(view.getVisibleOrigin(), Vec2(0, 0));
    }
}

TEST(CanvasPolicy, TheCanvasIsTheFramesShapeClampedToPhoneShapesAndCentred) {
    // Device pixels, origin top left; the canvas is 9:21 to 2:3, and the fixed-width rule applies to it.
    struct Case {
        float w, h;
        Rect canvas;
        float visibleH;
    } cases[] = {
        {640, 960, {0, 0, 640, 960}, 960}, // a phone shape fills the frame
        {720, 1280, {0, 0, 720, 1280}, 1138},
        {1080, 2520, {0, 0, 1080, 2520}, 1494}, // exactly 9:21
        {1200, 1800, {0, 0, 1200, 1800}, 960},  // exactly 2:3
        // Wider than 2:3: bands left and right, the canvas's width rounded down so that the visible
        // height never falls below 960 (682.67 wide gives 961; 683 would give 959.6, rounded up to 960,
        // but not on every frame).
        {768, 1024, {43, 0, 682, 1024}, 961}, // 3:4, a tablet
        {640, 900, {20, 0, 600, 900}, 960},
        {1280, 720, {400, 0, 480, 720}, 960}, // landscape
        {1920, 1080, {600, 0, 720, 1080}, 960},
        {600, 1300, {0, 0, 600, 1300}, 1387},  // 0.46: still a phone shape
        {300, 1000, {0, 150, 300, 700}, 1494}, // narrower than 9:21: bands above and below
        {200, 300, {0, 0, 200, 300}, 960},
        {1, 1000, {0, 499, 1, 2}, 1494}, // degenerate, but a canvas of at least a pixel
    };
    for (const Case& c : cases) {
        View view("t", {c.w, c.h});
        view.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        EXPECT_EQ(view.getCanvasRect(), c.canvas) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(view.getScale(), c.canvas.size.width / 640) << c.w << "x" << c.h;
        if (c.w > 1) {
            EXPECT_EQ(view.getVisibleSize(), Size(640, c.visibleH)) << c.w << "x" << c.h;
        }
        // Design (0, 0) is the canvas's bottom left corner and the mapping goes both ways.
        const Vec2 corner = view.designToDevice(0, 0);
        EXPECT_FLOAT_EQ(corner.x, c.canvas.getMinX());
        EXPECT_FLOAT_EQ(corner.y, c.canvas.getMaxY());
        const Vec2 back =
            view.deviceToDesign(view.designToDevice(320, 480).x, view.designToDevice(320, 480).y);
        EXPECT_NEAR(back.x, 320, 1e-3);
        EXPECT_NEAR(back.y, 480, 1e-3);
    }
}

TEST_F(DirectorTest, ResizeAppliesThePolicyAgainForTheNextScreen) {
    runScene();
    InputEvent e;
    e.kind = InputEvent::Kind::Resized;
    e.width = 720;
    e.height = 1280;
    tick({e});
    EXPECT_EQ(director()->getVisibleSize(), Size(640, 1138));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(640, 1138));
    // The design resolution set on the view reaches the screens built after it just the same.
    director()->getView()->setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
    EXPECT_EQ(director()->getVisibleSize(), Size(320, 569));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(320, 569));
}

TEST_F(DirectorTest, AScreenBuiltBeforeAResizeIsShownWholeAndTheNextFillsTheCanvas) {
    runScene(); // laid out for 640 x 960
    InputEvent e;
    e.kind = InputEvent::Kind::Resized;
    e.width = 600;
    e.height = 1000;
    tick({e});
    // The running screen keeps its 2:3 shape: 600 x 900 in the middle, not stretched to the new 3:5 canvas.
    EXPECT_EQ(director()->getView()->getCanvasRect(), Rect(0, 50, 600, 900));
    EXPECT_EQ(director()->getLastDrawList().canvas, Rect(0, 50, 600, 900));
    const Vec2 top = director()->getView()->deviceToDesign(300, 50);
    EXPECT_NEAR(top.x, 320, 1e-3);
    EXPECT_NEAR(top.y, 960, 1e-3);
    // What is laid over it and what is drawn of it keep its size; a screen built now reads the new one.
    EXPECT_EQ(director()->getRunningVisibleSize(), Size(640, 960));
    EXPECT_EQ(director()->getLastDrawList().designSize, Size(640, 960));
    EXPECT_EQ(director()->getVisibleSize(), Size(640, 1067));
    director()->replaceScene(Scene::create());
    tick();
    EXPECT_EQ(director()->getView()->getCanvasRect(), Rect(0, 0, 600, 1000));
    EXPECT_EQ(director()->getRunningVisibleSize(), Size(640, 1067));
    EXPECT_EQ(director()->getLastDrawList().designSize, Size(640, 1067));
}

class Lifecycle : public Scene {
public:
    static Lifecycle* create(std::vector<std::string>* log, const char* name) {
        auto* s = createNode<Lifecycle>();
        s->log = log;
        s->tag = name;
        return s;
    }
    void onEnter() override {
        Scene::onEnter();
        log->push_back(std::string("enter ") + tag);
    }
    void onExit() override {
        log->push_back(std::string("exit ") + tag);
        Scene::onExit();
    }
    std::vector<std::string>* log = nullptr;
    const char* tag = "";
};

TEST_F(DirectorTest, ReplaceTakesEffectInTheTickItIsAskedFor) {
    director()->runWithScene(Lifecycle::create(&log, "a"));
    EXPECT_EQ(log, std::vector<std::string>{"enter a"}); // the first scene shows at once
    tick();
    Scene* b = Lifecycle::create(&log, "b");
    ProbeNode* n = ProbeNode::create();
    director()->getRunningScene()->addChild(n);
    n->scheduleUpdate();
    n->onUpdate = [&](float) { director()->replaceScene(b); };
    tick(); // n becomes eligible
    tick();
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
}

// The wipe: the incoming scene enters at once; the old screen is captured once and drawn over it as
// a fan that shrinks for 1.0 s (40 ticks); input is off until the end.
TEST_F(DirectorTest, RadialWipeTiming) {
    Scene* a = runScene();
    a->addChild(Sprite::createWithSpriteFrame(wholeFrame("old", 8, 8)));
    tick();
    // As the game does it: the next screen is built and asked for inside a tick (here an update).
    Lifecycle* b = nullptr;
    ProbeNode* inner = nullptr;
    int touches = 0;
    ProbeNode* trigger = ProbeNode::create();
    a->addChild(trigger);
    trigger->scheduleUpdate();
    trigger->onUpdate = [&](float) {
        b = Lifecycle::create(&log, "b");
        inner = ProbeNode::create();
        b->addChild(inner);
        inner->scheduleUpdate();
        auto* l = EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++touches; };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, b);
        director()->replaceScene(RadialWipeTransition::create(1.0f, b));
        trigger->unscheduleUpdate();
    };
    std::vector<float> covered;
    int captures = 0;
    for (int i = 0; i < 42; ++i) {
        tick({touch(InputEvent::Kind::TouchesBegan, i, 10, 10),
              touch(InputEvent::Kind::TouchesEnded, i, 10, 10)});
        if (i == 0) {
            EXPECT_EQ(log, std::vector<std::string>{"enter b"});
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->updates, 0); // scheduled during this tick
        }
        const DrawList& list = director()->getLastDrawList();
        float area = 0;
        for (const DrawCommand& c : list.commands) {
            captures += c.kind == DrawCommand::Kind::CaptureSnapshot;
            if (c.kind != DrawCommand::Kind::SnapshotTriangles) continue;
            EXPECT_NE(list.snapshot, nullptr);
            for (uint32_t v = c.firstVertex; v + 2 < c.firstVertex + c.vertexCount; v += 3) {
                const Vec2 p = list.vertices[v].pos, q = list.vertices[v + 1].pos,
                           r = list.vertices[v + 2].pos;
                area += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
            }
        }
        covered.push_back(area / (640 * 960));
    }
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_NEAR(covered[0], 1, 1e-4);    // the tick it was asked for: all old screen
    EXPECT_NEAR(covered[20], 0.5, 1e-4); // half a second in: half swept
    EXPECT_GT(covered[39], 0);
    EXPECT_EQ(covered[40], 0);     // 40 ticks (1.0 s) after: done
    EXPECT_EQ(inner->updates, 41); // updated every tick from the one after the switch, wipe or not
    EXPECT_EQ(touches, 1);         // only the last tick's tap: off during the wipe
}

TEST_F(DirectorTest, StoppedMainLoopRunsNoActionsUpdatesOrDrawButTakesInput) {
    Scene* s = runScene();
    ProbeNode* n = ProbeNode::create();
    s->addChild(n);
    n->scheduleUpdate();
    n->runAction(MoveTo::create(0.1f, {100, 0}));
    int touches = 0;
    auto* l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++touches; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, s);
    ticks(2);
    director()->stopAnimation();
    const uint64_t drawn = platform.renderedFrames();
    tap(1, 5, 5);
    ticks(5);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(n->updates, 2);
    EXPECT_FLOAT_EQ(n->getPositionX(), 25);
    EXPECT_EQ(platform.renderedFrames(), drawn);
    EXPECT_EQ(director()->getTotalFrames(), 2u);
    EXPECT_EQ(director()->getTicks(), 9u);
    director()->startAnimation();
    tick();
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    EXPECT_EQ(director()->getTotalFrames(), 3u);
}

class App : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
};

TEST_F(DirectorTest, BackgroundAndForegroundReachTheApplication) {
    App app;
    runScene();
    InputEvent bg, fg;
    bg.kind = InputEvent::Kind::Background;
    fg.kind = InputEvent::Kind::Foreground;
    tick({bg});
    tick();
    tick({fg});
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_EQ(director()->getTicks(), 3u);
}

TEST_F(DirectorTest, TwoHundredTicksAreExactlyFiveSeconds) {
    Scene* s = runScene();
    Node* n = Node::create();
    s->addChild(n);
    int doneAt = 0;
    n->runAction(Sequence::create({DelayTime::create(5.0f), CallFunc::create([&] {
                                       doneAt = static_cast<int>(director()->getTicks());
                                   })}));
    ticks(202);
    EXPECT_EQ(doneAt, 201); // first step at tick 1 (elapsed 0), elapsed 5.0 s at tick 201
}

} // namespace
