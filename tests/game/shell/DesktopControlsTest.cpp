/*
 * Walks the shop with arrow keys and checks after each press that the focus ring lies within a 640
 * x 960 canvas. Each key is fed to the running game as input events, and the ring is then measured
 * from the bars under the node named focusRing. Two tallies show that the walk got to the edges,
 * so the bounds checks can't pass on a ring that stayed in the middle.
 */
#include "support/GameFixture.h"

#include "menus/UpgradePage.h"

#include <algorithm>

namespace {

using menutest::GameFixture;

class FocusRing : public GameFixture {
protected:
    // The release gets a tick of its own, so a call runs two ticks and leaves no key held for the
    // next one.
    void press(eng::InputKey key) {
        eng::InputEvent down, up;
        down.kind = eng::InputEvent::Kind::KeyPressed;
        up.kind = eng::InputEvent::Kind::KeyReleased;
        down.key = up.key = key;
        tick(1, {down});
        tick(1, {up});
    }
    // The ring's outer box on the canvas, from its four bars.
    eng::Rect ringBox() {
        eng::Node* ring = node("focusRing");
        if (!ring || !ring->getParent()) return {};
        // With no bars these start values survive and the width comes out at -2e9, which the
        // caller's width check rejects.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (eng::Node* bar : ring->getChildren()) {
            const eng::Rect b = bar->getBoundingBox();
            x0 = std::min(x0, b.getMinX()), y0 = std::min(y0, b.getMinY());
            x1 = std::max(x1, b.getMaxX()), y1 = std::max(y1, b.getMaxY());
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// The shop's tabs touch the canvas's top edge and the outer two its sides: walked along by the keys, the
// ring is drawn inside them there, never past the canvas.
TEST_F(FocusRing, StaysOnTheCanvasAroundTheShopsTabs) {
    launch({640, 960});
    eng::Director::getInstance()->replaceScene(UpgradePage::createUpgradePage());
    tick();
    int onTheTopEdge = 0, onASide = 0;
    const eng::InputKey walk[] = {eng::InputKey::Up,    eng::InputKey::Up,    eng::InputKey::Up,
                                  eng::InputKey::Up,    eng::InputKey::Up,    eng::InputKey::Up,
                                  eng::InputKey::Up,    eng::InputKey::Up,    eng::InputKey::Left,
                                  eng::InputKey::Left,  eng::InputKey::Left,  eng::InputKey::Right,
                                  eng::InputKey::Right, eng::InputKey::Right, eng::InputKey::Right};
    for (const eng::InputKey key : walk) {
        press(key);
        const eng::Rect r = ringBox();
        ASSERT_GT(r.size.width, 0);
        EXPECT_GE(r.getMinX(), 0) << r.getMinX();
        EXPECT_GE(r.getMinY(), 0) << r.getMinY();
        EXPECT_LE(r.getMaxX(), 640) << r.getMaxX();
        EXPECT_LE(r.getMaxY(), 960) << r.getMaxY();
        // The comparison is exact: a ring ending at 959 stays on the canvas but doesn't count as
        // reaching the edge.
        onTheTopEdge += r.getMaxY() == 960;
        onASide += r.getMinX() == 0 || r.getMaxX() == 640;
    }
    EXPECT_GT(onTheTopEdge, 0) << "the walk reached the tabs";
    EXPECT_GT(onASide, 0) << "the walk reached an outer tab";
}

} // namespace
