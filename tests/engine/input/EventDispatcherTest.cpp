// Touch dispatch on a dispatcher of its own, with fixed-priority listeners (served lower first): who
// claims a touch, who hears its moves and end, what is left over for the all-at-once listeners, and how
// ids come back after a finger lifts.
#include "input/EventDispatcher.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "input/EventListenerTouchOneByOne.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

using Code = EventTouch::EventCode;

struct Step {
    Code code;
    std::vector<int64_t> ids;
};

class EventDispatcherTest : public ::testing::Test {
protected:
    // A one-by-one listener named `name` that claims the ids in `claims` (and stops the event on `stopOn`).
    void oneByOne(const std::string& name, int priority, std::vector<int> claims, bool swallow,
                  int stopOn = -1) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claims, stopOn](Touch* t, Event* e) {
            note(name + " began " + std::to_string(t->getID()));
            if (t->getID() == stopOn) e->stopPropagation();
            return std::find(claims.begin(), claims.end(), t->getID()) != claims.end();
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) {
            note(name + " moved " + std::to_string(t->getID()));
        };
        l->onTouchEnded = [this, name](Touch* t, Event*) {
            note(name + " ended " + std::to_string(t->getID()));
        };
        l->onTouchCancelled = [this, name](Touch* t, Event*) {
            note(name + " cancelled " + std::to_string(t->getID()));
        };
        dispatcher.addEventListenerWithFixedPriority(l, priority);
    }
    void allAtOnce(int priority) {
        auto* l = EventListenerTouchAllAtOnce::create();
        auto hear = [this](const char* what) {
            return [this, what](const std::vector<Touch*>& touches, Event*) {
                std::string ids;
                for (Touch* t : touches)
                    ids += (ids.empty() ? "" : ",") + std::to_string(t->getID());
                note(std::string("all ") + what + " " + ids);
            };
        };
        l->onTouchesBegan = hear("began");
        l->onTouchesMoved = hear("moved");
        l->onTouchesEnded = hear("ended");
        l->onTouchesCancelled = hear("cancelled");
        dispatcher.addEventListenerWithFixedPriority(l, priority);
    }
    std::string play(const std::vector<Step>& steps) {
        for (const Step& s : steps)
            dispatcher.dispatchTouches(s.code, s.ids, std::vector<Vec2>(s.ids.size(), Vec2(1, 2)));
        return log;
    }
    void note(const std::string& line) { log += (log.empty() ? "" : "; ") + line; }

    EventDispatcher dispatcher;
    std::string log;
};

TEST_F(EventDispatcherTest, AClaimWithoutSwallowingSharesTheTouch) {
    // A claims 1 without swallowing: it hears 1 to its end, and 1 still goes on to B and the leftovers.
    // B claims nothing, so it is offered each new touch and hears no moves.
    oneByOne("A", 1, {1}, false);
    oneByOne("B", 2, {}, false);
    allAtOnce(3);
    EXPECT_EQ(
        play({{Code::BEGAN, {1, 2}}, {Code::MOVED, {1, 2}}, {Code::ENDED, {1}}, {Code::CANCELLED, {2}}}),
        "A began 1; B began 1; A began 2; B began 2; all began 1,2; "
        "A moved 1; all moved 1,2; A ended 1; all ended 1; all cancelled 2");
}

TEST_F(EventDispatcherTest, ASwallowedTouchReachesNoLaterListener) {
    oneByOne("A", 1, {1}, true);
    oneByOne("B", 2, {1, 2}, true);
    allAtOnce(3);
    EXPECT_EQ(play({{Code::BEGAN, {1, 2, 3}}, {Code::MOVED, {1, 2, 3}}, {Code::ENDED, {1, 2, 3}}}),
              "A began 1; A began 2; B began 2; A began 3; B began 3; all began 3; "
              "A moved 1; B moved 2; all moved 3; A ended 1; B ended 2; all ended 3");
}

TEST_F(EventDispatcherTest, AStoppedEventGoesNoFurther) {
    // A stops the event while offered touch 2: neither B nor the leftovers hear that event at all.
    oneByOne("A", 1, {}, false, 2);
    oneByOne("B", 2, {}, false);
    allAtOnce(3);
    EXPECT_EQ(play({{Code::BEGAN, {1}}, {Code::BEGAN, {2, 3}}}),
              "A began 1; B began 1; all began 1; A began 2; A began 3");
}

TEST_F(EventDispatcherTest, ALiftedFingerIsForgottenSoItsIdBeginsAgain) {
    oneByOne("A", 1, {1}, true);
    allAtOnce(2);
    // After its end the id is new again: offered anew, and a stray move of the old finger reaches no one.
    // A repeated began of a finger already down is ignored.
    EXPECT_EQ(play({{Code::BEGAN, {1}},
                    {Code::BEGAN, {1}},
                    {Code::ENDED, {1}},
                    {Code::MOVED, {1}},
                    {Code::BEGAN, {1}},
                    {Code::ENDED, {1}}}),
              "A began 1; A ended 1; A began 1; A ended 1");
    EXPECT_EQ(dispatcher.activeTouchCount(), 0u);
}

TEST_F(EventDispatcherTest, FingersLiftedWhileInputIsOffAreForgotten) {
    oneByOne("A", 1, {1, 2}, true);
    EXPECT_EQ(play({{Code::BEGAN, {1}}}), "A began 1");
    dispatcher.setEnabled(false);
    // 1 lifts unseen; 2 begins unseen, so its move after input is back is nobody's.
    play({{Code::ENDED, {1}}, {Code::BEGAN, {2}}});
    EXPECT_EQ(dispatcher.activeTouchCount(), 0u);
    dispatcher.setEnabled(true);
    log.clear();
    EXPECT_EQ(play({{Code::MOVED, {2}}, {Code::BEGAN, {1}}, {Code::ENDED, {1}}}), "A began 1; A ended 1");
}

} // namespace
} // namespace eng
