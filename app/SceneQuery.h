#pragma once

#include "scene/Node.h"
#include "ui/Button.h"

#include <vector>

// What the tools that play the game (the monkey, the autoplay bot, the run report) read off the running
// screen: the nodes a player sees, where they are, and the buttons that take a tap.
namespace app {

/// True when the node and every parent are visible.
bool shownOnScreen(const eng::Node* node);
/// The node's content rectangle in world (canvas) units.
eng::Rect worldBox(const eng::Node* node);
/// Every visible, enabled button under `node` that takes touches, in tree order.
void collectButtons(eng::Node* node, std::vector<eng::Button*>& out);

} // namespace app
