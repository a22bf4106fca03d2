#include "support/EngineFixture.h"

#include "input/EventDispatcher.h"
#include "input/EventListenerKeyboard.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "ui/Button.h"

using namespace eng;
using namespace eng::test;
using Kind = InputEvent::Kind;
using T = Button::TouchEventType;

namespace {

const char* kPicture = SQUADRUN_TEST_FIXTURES "/atlas/sheet.png";

class TouchTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = runScene();
        // Everything not claimed by a button lands here, one call per event.
        background = EventListenerTouchAllAtOnce::create();
        background->onTouchesBegan = [this](const std::vector<Touch*>& ts, Event*) {
            leftovers.push_back(ts.size());
            for (Touch* t : ts)
                leftoverIds.push_back(t->getID());
        };
        Node* layer = Node::create();
        scene->addChild(layer, -10);
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(background, layer);
    }
    Button* button(float x, float y, std::vector<T>* log, int z = 0) {
        Button* b = Button::create(kPicture);
        b->setPosition(x, y);
        b->addTouchEventListener([log](Ref*, T type) { log->push_back(type); });
        scene->addChild(b, z);
        return b;
    }
    Scene* scene = nullptr;
    EventListenerTouchAllAtOnce* background = nullptr;
    std::vector<size_t> leftovers;
    std::vector<int> leftoverIds;
};

TEST_F(TouchTest, ButtonSizeIsItsPictureAndTitleDoesNotChangeIt) {
    std::vector<T> log;
    Button* b = button(100, 100, &log);
    const Size picture = b->getContentSize();
    EXPECT_GT(picture.width, 0);
    b->setTitleText("A LONG TITLE THAT IS WIDER THAN THE PICTURE");
    b->setTitleFontSize(40);
    EXPECT_EQ(b->getContentSize(), picture);
    EXPECT_EQ(b->getTitleFontName(), "font/font.ttf");
}

TEST_F(TouchTest, ButtonReportsBeganMovedEndedInsideAndCancelledOutside) {
    std::vector<T> log;
    Button* b = button(100, 100, &log);
    const float w = b->getContentSize().width;
    tick({touch(Kind::TouchesBegan, 1, 100, 100)});
    EXPECT_TRUE(b->isHighlighted());
    tick({touch(Kind::TouchesMoved, 1, 101, 100)});
    tick({touch(Kind::TouchesEnded, 1, 101, 100)});
    EXPECT_EQ(log, (std::vector<T>{T::BEGAN, T::MOVED, T::ENDED}));
    log.clear();
    tick({touch(Kind::TouchesBegan, 2, 100, 100)});
    tick({touch(Kind::TouchesEnded, 2, 100 + w, 100)}); // lifted outside
    EXPECT_EQ(log, (std::vector<T>{T::BEGAN, T::CANCELED}));
    EXPECT_FALSE(b->isHighlighted());
    // Both touches began on the button: swallowed, the layer below never saw them.
    EXPECT_TRUE(leftovers.empty());
}

TEST_F(TouchTest, PressedButtonWithoutPressedPictureEnlargesThePictureNotTheNode) {
    std::vector<T> log;
    Button* b = button(100, 100, &log);
    tick();
    const DrawList& before = director()->getLastDrawList();
    const float restWidth = before.vertices[1].pos.x - before.vertices[0].pos.x;
    tick({touch(Kind::TouchesBegan, 1, 100, 100)});
    const DrawList& during = director()->getLastDrawList();
    const float pressedWidth = during.vertices[1].pos.x - during.vertices[0].pos.x;
    EXPECT_NEAR(pressedWidth / restWidth, 1.1f, 1e-4);
    EXPECT_FLOAT_EQ(b->getScale(), 1);
}

TEST_F(TouchTest, TopmostClaimsFirstAndHiddenButtonsClaimNothing) {
    std::vector<T> lower, upper, late;
    button(100, 100, &lower, 1);
    Button* top = button(100, 100, &upper, 2);
    tap(1, 100, 100);
    EXPECT_TRUE(lower.empty());
    EXPECT_EQ(upper.size(), 2u);
    // Equal z: the one that arrived later draws later and is served first.
    button(100, 100, &late, 2);
    upper.clear();
    tap(2, 100, 100);
    EXPECT_EQ(late.size(), 2u);
    EXPECT_TRUE(upper.empty());
    // A hidden parent hides the button from touches; the touch goes on down.
    Node* hidden = Node::create();
    scene->addChild(hidden, 5);
    std::vector<T> covered;
    Button* inHidden = Button::create(kPicture);
    inHidden->setPosition(400, 400);
    inHidden->addTouchEventListener([&](Ref*, T type) { covered.push_back(type); });
    hidden->addChild(inHidden);
    hidden->setVisible(false);
    tap(3, 400, 400);
    EXPECT_TRUE(covered.empty());
    EXPECT_EQ(leftoverIds, std::vector<int>{3});
    // A button scaled to nothing covers no point, not even its box's corner at the canvas origin.
    std::vector<T> flat;
    Button* zero = button(500, 500, &flat, 9);
    zero->setScale(0);
    tap(4, 500, 500);
    tap(5, 1, 1);
    EXPECT_TRUE(flat.empty());
    EXPECT_EQ(leftoverIds, (std::vector<int>{3, 4, 5}));
    (void)top;
}

TEST_F(TouchTest, AllAtOnceListenerGetsEveryUnclaimedTouchOfAnEventInOneCall) {
    std::vector<T> log;
    button(100, 100, &log);
    InputEvent e;
    e.kind = Kind::TouchesBegan;
    e.touches = {{7, 100, 960 - 100}, {8, 300, 960 - 500}, {9, 500, 960 - 700}};
    tick({e});
    EXPECT_EQ(log, std::vector<T>{T::BEGAN});
    EXPECT_EQ(leftovers, std::vector<size_t>{2});
    EXPECT_EQ(leftoverIds, (std::vector<int>{8, 9}));
}

TEST_F(TouchTest, TouchesArriveInDesignUnitsByTheFixedWidthScale) {
    // 720 x 1280: scale 1.125, so device (450, 1280 − 225) is design (400, 200).
    platform.setFrameSize({720, 1280});
    director()->setPlatform(&platform);
    director()->getView()->setShownDesignSize(director()->getVisibleSize()); // a screen built for this frame
    Vec2 got;
    background->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) { got = ts[0]->getLocation(); };
    InputEvent e;
    e.kind = Kind::TouchesBegan;
    e.touches = {{1, 450, 1280 - 225}};
    tick({e});
    EXPECT_NEAR(got.x, 400, 1e-3);
    EXPECT_NEAR(got.y, 200, 1e-3);
}

TEST_F(TouchTest, TouchesMapThroughTheCanvasAndThoseBegunInABandReachNothing) {
    // 1280 x 720: the canvas is 480 x 720 at x 400, scale 0.75, visible 640 x 960.
    platform.setFrameSize({1280, 720});
    director()->setPlatform(&platform);
    director()->getView()->setShownDesignSize(director()->getVisibleSize()); // a screen built for this frame
    std::vector<std::pair<int, Vec2>> began, moved, ended;
    background->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        for (Touch* t : ts)
            began.emplace_back(t->getID(), t->getLocation());
    };
    background->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
        for (Touch* t : ts)
            moved.emplace_back(t->getID(), t->getLocation());
    };
    background->onTouchesEnded = [&](const std::vector<Touch*>& ts, Event*) {
        for (Touch* t : ts)
            ended.emplace_back(t->getID(), t->getLocation());
    };
    auto event = [](Kind kind, std::vector<DeviceTouch> touches) {
        InputEvent e;
        e.kind = kind;
        e.touches = std::move(touches);
        return e;
    };
    // Finger 1 on the canvas, finger 2 in the left band; both then slide (2 onto the canvas) and lift.
    tick({event(Kind::TouchesBegan, {{1, 400 + 240, 720 - 150}, {2, 100, 300}})});
    tick({event(Kind::TouchesMoved, {{1, 1000, 300}, {2, 640, 300}})});
    tick({event(Kind::TouchesEnded, {{1, 1000, 300}, {2, 640, 300}})});
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].first, 1);
    EXPECT_NEAR(began[0].second.x, 320, 1e-3);
    EXPECT_NEAR(began[0].second.y, 200, 1e-3);
    // The canvas finger is followed into the band, where it lies beyond the visible width.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].first, 1);
    EXPECT_GT(moved[0].second.x, 640);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].first, 1);
    // Its id is free again: a new finger 2 on the canvas is served.
    tick({event(Kind::TouchesBegan, {{2, 640, 300}})});
    ASSERT_EQ(began.size(), 2u);
    EXPECT_EQ(began[1].first, 2);
}

TEST_F(TouchTest, ButtonRemovedByItsOwnHandlerIsSafe) {
    Button* b = Button::create(kPicture);
    b->setPosition(100, 100);
    int calls = 0;
    b->addTouchEventListener([&](Ref* sender, T type) {
        ++calls;
        if (type == T::ENDED) static_cast<Node*>(sender)->removeFromParent();
    });
    scene->addChild(b);
    tap(1, 100, 100);
    tap(2, 100, 100); // the button is gone: the second tap reaches the layer
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(leftoverIds, std::vector<int>{2});
}

TEST_F(TouchTest, BackKeyReachesKeyboardListeners) {
    auto* keys = EventListenerKeyboard::create();
    int backs = 0;
    keys->onKeyReleased = [&](KeyCode k, Event*) { backs += k == KeyCode::BACK; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    InputEvent e;
    e.kind = Kind::KeyBack;
    tick({e});
    EXPECT_EQ(backs, 1);
}

} // namespace
