/*
 * Builds a small live scene, lets it run for two ticks and checks the JSON that dumpNodeTree
 * returns for it. The tree mixes a plain node, a sprite and a progress timer, so both the shared
 * keys and the ones tied to a node's type are read back. Children are looked up by index, so the
 * checks also depend on draw order.
 */
#include "support/EngineFixture.h"

#include "actions/ProgressTo.h"
#include "scene/NodeDump.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

using namespace eng;
using namespace eng::test;

namespace {

class NodeDumpTest : public CoreTest {};

TEST_F(NodeDumpTest, WritesEveryFieldAndChildrenInDrawOrder) {
    Scene* scene = runScene();
    Node* holder = Node::create();
    // 910.4 has no exact float form: widened to double it is about 910.4000244, which would not
    // equal the parsed 910.4 unless the dump rounds it.
    holder->setPosition(100, 910.4f);
    holder->setScale(2);
    scene->addChild(holder, 3, "holder");
    Sprite* body = Sprite::createWithSpriteFrame(wholeFrame("zombie1_move_1.png", 10, 20));
    body->setPosition(5, 5);
    body->setFlippedX(true);
    body->setOpacity(200);
    holder->addChild(body, 1, "body");
    holder->addChild(Node::create(), -1, "under");
    ProgressTimer* ring = ProgressTimer::create(Sprite::createWithSpriteFrame(wholeFrame("ring.png", 8, 8)));
    holder->addChild(ring, 2, "ring");
    ring->runAction(ProgressFromTo::create(0.05f, 0, 100));
    // A tick is 0.025 s and an action's first step has zero elapsed time, so two ticks bring the
    // 0.05 s action to 0.025 / 0.05, the 50 percent expected below.
    ticks(2);

    const nlohmann::json root = dumpNodeTree(scene);
    EXPECT_EQ(root["type"], "Scene");
    const nlohmann::json& h = root["children"][0];
    EXPECT_EQ(h["name"], "holder");
    EXPECT_EQ(h["pos"], nlohmann::json::parse("[100, 910.4]")); // no float noise
    EXPECT_EQ(h["z"], 3);
    ASSERT_EQ(h["children"].size(), 3u);
    EXPECT_EQ(h["children"][0]["name"], "under");
    const nlohmann::json& b = h["children"][1];
    EXPECT_EQ(b["type"], "Sprite");
    EXPECT_EQ(b["image"], "zombie1_move_1.png");
    EXPECT_EQ(b["flipX"], true);
    EXPECT_EQ(b["opacity"], 200);
    EXPECT_EQ(b["anchor"], nlohmann::json::parse("[0.5, 0.5]"));
    EXPECT_EQ(b["size"], nlohmann::json::parse("[10, 20]"));
    // The anchor point on the canvas: holder at (100, 910.4) scaled 2, body at (5, 5) inside it.
    EXPECT_EQ(b["screen"], nlohmann::json::parse("[110, 920.4]"));
    const nlohmann::json& r = h["children"][2];
    EXPECT_EQ(r["type"], "ProgressTimer");
    EXPECT_EQ(r["image"], "ring.png");
    EXPECT_EQ(r["percentage"], 50);
    for (const char* key : {"pos", "screen", "anchor", "size", "scale", "rotation", "visible", "z", "opacity",
                            "color", "children", "type", "name"})
        EXPECT_TRUE(b.contains(key)) << key;
}

} // namespace
