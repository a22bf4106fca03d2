#include "SceneQuery.h"

#include "director/Director.h"
#include "scene/Scene.h"

namespace app {

eng::Node* screenLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return scene->getChildren().at(0);
}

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
    if (!node->isVisible()) return;
    if (auto* button = dynamic_cast<eng::Button*>(node);
        button && button->isEnabled() && button->isTouchEnabled())
        out.push_back(button);
    for (eng::Node* child : node->getChildren())
        collectButtons(child, out);
}

} // namespace app
