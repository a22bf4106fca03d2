#include "support/EngineFixture.h"

#include "actions/Actions.h"
#include "scene/ActionManager.h"

using namespace eng;
using namespace eng::test;

namespace {

class ActionTimingTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = runScene();
        node = ProbeNode::create();
        scene->addChild(node);
    }
    // Runs `action` on the node and returns the tick number at which each callback fired.
    Scene* scene = nullptr;
    ProbeNode* node = nullptr;
    std::vector<uint64_t> fired;
    std::function<void()> mark() {
        return [this] { fired.push_back(director()->getTicks()); };
    }
};

// The first step applies progress 0, each later step adds 0.025 s, the step reaching 1 removes it.
TEST_F(ActionTimingTest, MoveToProgressPerTick) {
    node->setPosition(0, 0);
    node->runAction(MoveTo::create(0.1f, {100, 0}));
    const float expected[] = {0, 25, 50, 75, 100};
    for (float x : expected) {
        tick();
        EXPECT_FLOAT_EQ(node->getPositionX(), x);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, StartValuesReadWhenRunAndAgainEachSequenceChild) {
    node->setPosition(10, 0);
    node->runAction(Sequence::create({MoveTo::create(0.05f, {20, 0}), ScaleTo::create(0.05f, 3)}));
    node->setPosition(500, 0); // read already: the move starts from 10
    ticks(2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 15);
}

// Sequence carries leftover time: the second move starts in the step the first ends, with the
// 20 ms left over, and the callback at the end runs in the step the second one finishes.
TEST_F(ActionTimingTest, SequenceCarriesLeftoverAndRunsTrailingCallbackInSameStep) {
    node->setPosition(0, 0);
    node->runAction(Sequence::create(
        {MoveTo::create(0.03f, {30, 0}), MoveTo::create(0.03f, {30, 30}), CallFunc::create(mark())}));
    ticks(3); // elapsed 0, 25, 50: the first move ended at 30, the second is 20 ms in
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    EXPECT_TRUE(fired.empty());
    tick(); // elapsed 75 >= 60
    EXPECT_FLOAT_EQ(node->getPositionY(), 30);
    EXPECT_EQ(fired, std::vector<uint64_t>{4});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, RepeatAndRepeatForeverCarryLeftoverIntoEachRound) {
    // Rounds of 30 ms end at elapsed 30, 60, 90, ...; tick k has elapsed (k − 1) × 25 ms.
    struct Case {
        bool forever;
        std::vector<uint64_t> ticks;
    } cases[] = {{false, {3, 4, 5}}, {true, {3, 4, 5, 6, 7, 9}}};
    for (const Case& c : cases) {
        fired.clear();
        Action* round = Sequence::create({DelayTime::create(0.03f), CallFunc::create(mark())});
        const uint64_t start = director()->getTicks();
        node->runAction(c.forever ? static_cast<Action*>(RepeatForever::create(round))
                                  : static_cast<Action*>(Repeat::create(round, 3)));
        ticks(9);
        for (uint64_t& t : fired)
            t -= start;
        EXPECT_EQ(fired, c.ticks) << (c.forever ? "RepeatForever" : "Repeat");
        EXPECT_EQ(node->getNumberOfRunningActions(), c.forever ? 1u : 0u);
        node->stopAllActions();
    }
}

TEST_F(ActionTimingTest, SpawnLastsAsLongAsItsLongestChild) {
    node->runAction(
        Sequence::create({Spawn::create({MoveTo::create(0.025f, {50, 0}), DelayTime::create(0.075f)}),
                          CallFunc::create(mark())}));
    ticks(4);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_EQ(fired, std::vector<uint64_t>{4});
}

TEST_F(ActionTimingTest, BlinkHidesFirstHalfOfEachPeriodAndRestoresAtTheEnd) {
    for (bool startVisible : {true, false}) {
        node->setVisible(startVisible);
        node->runAction(Blink::create(0.1f, 2)); // periods of 50 ms
        std::vector<bool> seen;
        for (int i = 0; i < 5; ++i) {
            tick();
            seen.push_back(node->isVisible());
        }
        EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, startVisible}));
    }
}

TEST_F(ActionTimingTest, StopAllActionsRunsNoEndBehaviour) {
    node->setVisible(true);
    node->runAction(Blink::create(0.1f, 2));
    node->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create(mark())}));
    tick(); // the blink hid the node
    node->stopAllActions();
    ticks(6);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// What is started during a tick (in an update, or in an action's callback) first steps next tick.
TEST_F(ActionTimingTest, ActionsStartedDuringATickFirstStepInTheNext) {
    node->scheduleUpdate();
    node->onUpdate = [this](float) {
        if (node->updates == 1) node->runAction(CallFunc::create(mark()));
    };
    tick(); // tick 1: the update starts the callback action
    EXPECT_TRUE(fired.empty());
    tick();
    EXPECT_EQ(fired, std::vector<uint64_t>{2});

    fired.clear();
    node->runAction(CallFunc::create([this] { node->runAction(CallFunc::create(mark())); }));
    tick(); // 3: outer runs, inner is started
    EXPECT_TRUE(fired.empty());
    tick();
    EXPECT_EQ(fired, std::vector<uint64_t>{4});
}

TEST_F(ActionTimingTest, CallbackVariantsGetNodeAndData) {
    int data = 7;
    Node* gotNode = nullptr;
    void* gotData = nullptr;
    node->runAction(CallFuncN::create([&](Node* n) { gotNode = n; }));
    node->runAction(CallFuncND::create([&](Node*, void* d) { gotData = d; }, &data));
    tick();
    EXPECT_EQ(gotNode, node);
    EXPECT_EQ(gotData, &data);
}

TEST_F(ActionTimingTest, BezierFadeScaleReachTheirEnds) {
    node->setPosition(10, 10);
    node->runAction(BezierTo::create(0.05f, {{10, 110}, {110, 110}, {110, 10}}));
    node->runAction(FadeOut::create(0.05f));
    node->runAction(ScaleTo::create(0.05f, 2, 3));
    ticks(2);
    // Halfway along the cubic: start + (3/8)(c1 + c2 − 2 start) + (1/8)(end − start) relative.
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 85, 1e-3);
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    tick();
    EXPECT_EQ(node->getPosition(), Vec2(110, 10));
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
}

TEST_F(ActionTimingTest, CallbackThatRemovesItsNodeIsSafe) {
    bool destroyed = false;
    node->destroyed = &destroyed;
    node->runAction(Sequence::create(
        {CallFuncN::create([](Node* n) { n->removeFromParent(); }), CallFunc::create(mark())}));
    tick();
    // Removal stopped the sequence: the trailing callback never runs; the node is freed at the
    // end of the tick (the pool held it), not under its own action.
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionTimingTest, ActionsOfNodesNotInTheRunningTreeWait) {
    Node* loose = Node::create();
    RefPtr<Node> keep(loose);
    loose->runAction(MoveTo::create(0.05f, {100, 0}));
    ticks(3);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    ticks(3);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 100);
}

} // namespace

// Many nodes with actions, some stopped between ticks and some from a callback in the middle of the
// step: the survivors go on stepping in the order they were started, the stopped ones never run again,
// and the counts per node stay right while dead entries wait to be swept.
TEST_F(ActionTimingTest, StoppingSomeTargetsLeavesTheOthersInStartOrder) {
    std::vector<Node*> nodes;
    std::vector<int> order;
    for (int i = 0; i < 12; ++i) {
        Node* n = Node::create();
        scene->addChild(n);
        nodes.push_back(n);
        n->runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(0.025f), CallFunc::create([&order, i] { order.push_back(i); })})));
        n->runAction(MoveTo::create(10.0f, {100, 0}));
    }
    tick();
    for (int i : {1, 4, 5, 9})
        nodes[static_cast<size_t>(i)]->stopAllActions();
    EXPECT_EQ(nodes[4]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[3]->getNumberOfRunningActions(), 2u);
    // A callback started now steps after every older action: it stops nodes 7 and 0 in the middle of
    // the manager's step, after both stepped in this tick.
    nodes[2]->runAction(CallFunc::create([&] {
        nodes[7]->stopAllActions();
        nodes[0]->stopAllActions();
    }));
    order.clear();
    ticks(2);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 6, 7, 8, 10, 11, 2, 3, 6, 8, 10, 11}));
    EXPECT_EQ(nodes[7]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[11]->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(director()->getActionManager()->size(), 12u);
}
