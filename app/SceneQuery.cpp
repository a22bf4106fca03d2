/*
 * Walks the node tree, up through parents for visibility and down through children for buttons,
 * and turns a node's own rectangle into world units.
 */
#include "SceneQuery.h"

namespace app {

bool shownOnScreen(const eng::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

eng::Rect worldBox(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(eng::Rect(0, 0, size.width, size.height));
}

void collectButtons(eng::Node* node, std::vector<eng::Button*>& out) {
    // Ends the whole branch; parents of the starting node are not tested.
    if (!node->isVisible()) return;
    if (auto* button = dynamic_cast<eng::Button*>(node);
        button && button->isEnabled() && button->isTouchEnabled())
        out.push_back(button);
    for (eng::Node* child : node->getChildren())
        collectButtons(child, out);
}

} // namespace app
