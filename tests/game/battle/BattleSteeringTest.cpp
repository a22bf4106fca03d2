#include "support/BattleFixture.h"

#include <cmath>
#include <string>

namespace {

struct SteerCase {
    const char* name;
    eng::Vec2 hero;
    int targetX;
    int targetY;
    eng::Vec2 expected; // after one frame, speed 5 (fresh store)
};

// One steering step by hand: the direction from the captain to the target at 5 px per frame.
eng::Vec2 stepToward(eng::Vec2 from, float tx, float ty) {
    double a = std::atan2(static_cast<double>(ty - from.y), static_cast<double>(tx - from.x));
    return {from.x + static_cast<float>(std::cos(a) * 5), from.y + static_cast<float>(std::sin(a) * 5)};
}

} // namespace

TEST_F(BattleRun, SteeringStepTable) {
    start();
    const float W = battle->visibleSize.width;
    const SteerCase cases[] = {
        {"no target", {320, 569}, 0, 0, {320, 569}},
        {"x truncated to 0 disables steering", {320, 569}, 0, 800, {320, 569}},
        {"y truncated to 0 disables steering", {320, 569}, 300, 0, {320, 569}},
        {"a free step", {320, 569}, 420, 669, stepToward({320, 569}, 420, 669)},
        {"x within 4 snaps, y steps", {320, 569}, 324, 700, {324, stepToward({320, 569}, 324, 700).y}},
        {"y within 4 snaps, x steps", {320, 569}, 200, 565, {stepToward({320, 569}, 200, 565).x, 565}},
        {"5 px away does not snap", {320, 569}, 325, 569, {325, 569}},
        {"both within 4: exactly on the target", {320, 569}, 323, 566, {323, 566}},
        {"already on the target", {300, 400}, 300, 400, {300, 400}},
        {"left clamp line", {122, 569}, 20, 569, {120, 569}},
        {"stays on the left clamp", {120, 569}, 20, 569, {120, 569}},
        {"right clamp line", {W - 122, 569}, 630, 569, {W - 120, 569}},
        {"no vertical clamp", {320, 3}, 320, -300, {320, -2}},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.name);
        myHero->bodySprite->setPosition(c.hero);
        battle->touchTargetX = c.targetX;
        battle->touchTargetY = c.targetY;
        tick();
        eng::Vec2 at = myHero->bodySprite->getPosition();
        EXPECT_FLOAT_EQ(at.x, c.expected.x);
        EXPECT_FLOAT_EQ(at.y, c.expected.y);
        EXPECT_FALSE(std::isnan(at.x) || std::isnan(at.y));
        // The tool ring rides 60 above the captain every frame, target or not.
        EXPECT_EQ(battle->toolTimer->getPosition(), eng::Vec2(at.x, at.y + 60));
    }
}

// The steering step exactly as written: the distance's sum of squares in double precision, stored as a
// float, then the angle from dx / d and the step in double precision, stored as floats. Summing the
// squares in float instead lands a last bit off for positions like this one.
TEST_F(BattleRun, SteeringStepIsComputedInDoublePrecision) {
    start();
    const float hx = 428.059967f, hy = 419.957428f;
    const float tx = 172, ty = 457;
    const float dx = tx - hx, dy = hy - ty;
    const float d = static_cast<float>(
        std::sqrt(static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * dy));
    double a = std::acos(static_cast<double>(dx / d));
    if (ty < hy) a = -a;
    const float sx = static_cast<float>(std::cos(a) * 5), sy = static_cast<float>(std::sin(a) * 5);

    myHero->bodySprite->setPosition(hx, hy);
    battle->touchTargetX = static_cast<int>(tx);
    battle->touchTargetY = static_cast<int>(ty);
    tick();
    EXPECT_EQ(myHero->bodySprite->getPositionX(), hx + sx);
    EXPECT_EQ(myHero->bodySprite->getPositionY(), hy + sy);
}

// Touches reach the handlers through the real dispatcher: began and moved set the target (truncated),
// ended leaves it; the captain walks on to the last target and stops exactly on it.
TEST_F(BattleRun, TouchesSetTheTarget) {
    start();
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, 400.6f, 300.9f)});
    EXPECT_EQ(battle->touchTargetX, 400);
    EXPECT_EQ(battle->touchTargetY, 300);
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesMoved, 250.2f, 350.7f)});
    EXPECT_EQ(battle->touchTargetX, 250);
    EXPECT_EQ(battle->touchTargetY, 350);
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesEnded, 250.2f, 350.7f)});
    EXPECT_EQ(battle->touchTargetX, 250);
    tick(100);
    EXPECT_EQ(myHero->bodySprite->getPosition(), eng::Vec2(250, 350));
}

// The special-skill button: uncharged, a tap steers toward it; charged, a tap or a slide onto it leaves
// the target alone.
TEST_F(BattleRun, SpecialSkillButtonTaps) {
    start();
    const eng::Vec2 button = battle->specialSkillTimer->getPosition();
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y)});
    EXPECT_EQ(battle->touchTargetX, static_cast<int>(button.x));
    EXPECT_EQ(battle->touchTargetY, static_cast<int>(button.y));
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesEnded, button.x, button.y)});

    battle->isSpecialSkillReady = true;
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, 300, 700)});
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesMoved, button.x, button.y)});
    EXPECT_EQ(battle->touchTargetX, 300);
    EXPECT_EQ(battle->touchTargetY, 700);
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesEnded, button.x, button.y)});
}

// The walk of survivors (8 px a frame, snapping within 8) and squad members (5 px, within 6): an axis
// whose whole-pixel distance is below the snap lands on the target, one at the snap or beyond steps.
TEST(WalkToward, EachAxisSnapsBelowItsThresholdAndStepsFromIt) {
    struct Walker {
        const char* who;
        float step;
        int snap;
    };
    for (const Walker w : {Walker{"survivor", 8, 8}, Walker{"squad member", 5, 6}}) {
        const float snap = static_cast<float>(w.snap);
        struct Case {
            float distance;
            bool snaps;
        };
        const Case cases[] = {{0, true},
                              {1, true},
                              {snap - 1, true},
                              {snap - 0.5f, true},
                              {snap - 0.01f, true},
                              {snap, false},
                              {snap + 0.5f, false},
                              {snap + 1, false},
                              {-(snap - 1), true},
                              {-snap, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.who) + ", distance " + std::to_string(c.distance));
            // x alone near the target: it snaps or steps while y walks on.
            eng::RefPtr<eng::Node> body = eng::Node::create();
            body->setPosition(300, 300);
            walkToward(body.get(), 300 + c.distance, 600, w.step, w.snap);
            if (c.snaps)
                EXPECT_FLOAT_EQ(body->getPositionX(), 300 + c.distance);
            else
                EXPECT_NE(body->getPositionX(), 300 + c.distance);
            EXPECT_GT(body->getPositionY(), 300) << "y is far from its target and steps";
            // y alone near the target.
            body->setPosition(300, 300);
            walkToward(body.get(), 600, 300 + c.distance, w.step, w.snap);
            if (c.snaps)
                EXPECT_FLOAT_EQ(body->getPositionY(), 300 + c.distance);
            else
                EXPECT_NE(body->getPositionY(), 300 + c.distance);
        }
    }
}
