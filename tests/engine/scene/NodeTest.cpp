/*
 * Runs small node trees through whole ticks and checks draw order, coordinate conversion,
 * lifetime, and what removal does to actions and updates. Drawing is judged from the director's
 * last draw list, so a change to the tree shows there only after another tick. Lifetime is judged
 * through flags that probe nodes set when destroyed, so those flags must outlive the nodes
 * pointing at them.
 */
#include "support/EngineFixture.h"

#include "actions/Actions.h"
#include "scene/Sprite.h"

using namespace eng;
using namespace eng::test;

namespace {

class NodeTest : public CoreTest {};

// The textures of the draw list's commands, in painter's order.
std::vector<const Texture*> drawnTextures(const DrawList& list) {
    // Sprites are told apart by texture address, so this works only while each one has a texture
    // of its own.
    std::vector<const Texture*> out;
    for (const DrawCommand& c : list.commands)
        out.push_back(c.texture.get());
    return out;
}

TEST_F(NodeTest, ChildrenDrawByZThenArrivalNegativeZUnderTheParent) {
    Scene* scene = runScene();
    Sprite* parent = Sprite::createWithSpriteFrame(wholeFrame("parent", 4, 4));
    Sprite* a = Sprite::createWithSpriteFrame(wholeFrame("a", 4, 4));
    Sprite* b = Sprite::createWithSpriteFrame(wholeFrame("b", 4, 4));
    Sprite* c = Sprite::createWithSpriteFrame(wholeFrame("c", 4, 4));
    Sprite* under = Sprite::createWithSpriteFrame(wholeFrame("under", 4, 4));
    scene->addChild(parent);
    parent->addChild(a, 1);
    parent->addChild(b, 0);
    parent->addChild(c, 1);
    parent->addChild(under, -1);
    tick();
    auto tex = [](Sprite* s) { return s->getTexture().get(); };
    EXPECT_EQ(drawnTextures(director()->getLastDrawList()),
              (std::vector<const Texture*>{tex(under), tex(parent), tex(b), tex(a), tex(c)}));
    // Reordering counts as arriving now among equals.
    parent->reorderChild(a, 1);
    tick();
    EXPECT_EQ(drawnTextures(director()->getLastDrawList()),
              (std::vector<const Texture*>{tex(under), tex(parent), tex(b), tex(c), tex(a)}));
    // Setting the z a child already has moves nothing: the squad's z is set again every frame, and
    // must not lift a member above its equals each time.
    c->setLocalZOrder(1);
    tick();
    EXPECT_EQ(drawnTextures(director()->getLastDrawList()),
              (std::vector<const Texture*>{tex(under), tex(parent), tex(b), tex(c), tex(a)}));
    a->setVisible(false);
    tick();
    EXPECT_EQ(director()->getLastDrawList().commands.size(), 4u);
}

TEST_F(NodeTest, BoundingBoxAndSpaceConversions) {
    Scene* scene = runScene();
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    scene->addChild(parent);
    Node* n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(10, 10);
    n->setRotation(90); // clockwise: the box stands upright
    parent->addChild(n);
    // The box is in the parent's space, so the parent's scale of 2 plays no part: 40 x 20 turned
    // upright about (10, 10) spans x 0 to 20 and y -10 to 30.
    const Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 0, 1e-4);
    EXPECT_NEAR(box.getMinY(), -10, 1e-4);
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 40, 1e-4);
    // The node's right-hand edge points down after a clockwise quarter turn.
    const Vec2 right = n->convertToWorldSpace({40, 10});
    EXPECT_NEAR(right.x, 120, 1e-3);
    EXPECT_NEAR(right.y, 180, 1e-3);
    const Vec2 back = n->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 40, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);
}

TEST_F(NodeTest, PoolFreesWhatNobodyKeptAtTheEndOfTheTick) {
    runScene();
    bool loneFreed = false, keptFreed = false;
    ProbeNode* lone = ProbeNode::create();
    lone->destroyed = &loneFreed;
    ProbeNode* kept = ProbeNode::create();
    kept->destroyed = &keptFreed;
    RefVector<Node> list;
    list.pushBack(kept);
    tick();
    EXPECT_TRUE(loneFreed);
    EXPECT_FALSE(keptFreed);
    // The one reference left is the list's, so clearing the list destroys the node at once,
    // without another tick.
    EXPECT_EQ(kept->referenceCount(), 1u);
    list.clear();
    EXPECT_TRUE(keptFreed);
}

// A walk over the children by index with the count re-read, removing some along the way, as the
// battle's loop does; removed nodes stay alive until the tick ends.
TEST_F(NodeTest, RemovalDuringIterationKeepsNodesAliveUntilTheTickEnds) {
    Scene* scene = runScene();
    Node* layer = Node::create();
    scene->addChild(layer);
    bool freed[4] = {};
    for (bool& f : freed) {
        ProbeNode* p = ProbeNode::create();
        p->destroyed = &f;
        layer->addChild(p);
    }
    // Ends the tick in which the nodes were created, so the pool no longer holds them and creation
    // cannot be what keeps them alive during the walk.
    tick();
    ProbeNode* driver = ProbeNode::create();
    scene->addChild(driver);
    driver->scheduleUpdate();
    std::vector<Node*> visited;
    driver->onUpdate = [&](float) {
        for (size_t i = 0; i < layer->getChildrenCount(); ++i) {
            Node* child = layer->getChildren().at(i);
            visited.push_back(child);
            if (visited.size() % 2 == 1) { // every other one
                child->removeFromParent();
                // Steps back because the next child has moved into this slot. At i = 0 the
                // unsigned index wraps round and the loop's ++i returns it to 0. The first and
                // third children are removed, the second and fourth stay.
                --i;
                EXPECT_GT(child->referenceCount(), 0u); // still safe to touch
                child->setPosition(1, 1);
            }
        }
        // One walk only: a second would visit the two remaining children again and spoil the
        // counts.
        driver->unscheduleUpdate();
    };
    tick(); // scheduled during the last tick's end, eligible now
    tick();
    EXPECT_EQ(visited.size(), 4u);
    EXPECT_EQ(layer->getChildrenCount(), 2u);
    EXPECT_EQ(std::count(std::begin(freed), std::end(freed), true), 2);
    director()->reset(); // frees the rest while `freed` is still in scope
    EXPECT_EQ(std::count(std::begin(freed), std::end(freed), true), 4);
}

TEST_F(NodeTest, RemovingANodeStopsActionsAndUpdatesOfItsSubtree) {
    Scene* scene = runScene();
    Node* parent = Node::create();
    scene->addChild(parent);
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    ProbeNode* grandchild = ProbeNode::create();
    child->addChild(grandchild);
    grandchild->scheduleUpdate();
    // Neither action can end by itself within two ticks: this one repeats and the child's lasts a
    // full second. A count of zero after the removal therefore means they were stopped.
    grandchild->runAction(RepeatForever::create(MoveTo::create(0.1f, {5, 5})));
    child->runAction(MoveTo::create(1, {9, 9}));
    ticks(2);
    EXPECT_EQ(grandchild->updates, 2);
    // Holds the child, and through it the grandchild, independently of the parent, so both can be
    // inspected and added back.
    RefPtr<Node> keep(child);
    child->removeFromParent();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(grandchild->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(grandchild->isScheduledUpdate());
    EXPECT_FALSE(grandchild->isRunning());
    // Coming back into the scene does not restore the update schedule, so the count stays at 2.
    parent->addChild(child);
    ticks(2);
    EXPECT_EQ(grandchild->updates, 2);
}

TEST_F(NodeTest, UnschedulingAnUpdateKeepsTheNodesActions) {
    Scene* scene = runScene();
    ProbeNode* layer = ProbeNode::create();
    scene->addChild(layer);
    layer->scheduleUpdate();
    layer->runAction(MoveTo::create(0.1f, {100, 0}));
    tick();
    layer->unscheduleUpdate();
    // With the tick above this makes five, at elapsed times 0, 0.025, 0.05, 0.075 and 0.1 s, so
    // the move just reaches its end.
    ticks(4);
    EXPECT_EQ(layer->updates, 1);
    EXPECT_FLOAT_EQ(layer->getPositionX(), 100);
}

TEST_F(NodeTest, ChildWithAParentIsNotAddedTwice) {
    Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Node* n = Node::create();
    a->addChild(n, 0, "n");
    // The second add is ignored rather than moving the node: its first parent and its name both
    // stay.
    b->addChild(n);
    EXPECT_EQ(n->getParent(), a);
    EXPECT_EQ(a->getChildByName("n"), n);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

} // namespace
