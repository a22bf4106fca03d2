#include "flow/Screens.h"

#include "director/Director.h"
#include "scene/Scene.h"

namespace flow {

namespace {

// Before the launch there is no screen to leave, so nothing asks; this only keeps a stray request safe.
class NoScreens : public Screens {
public:
    void goToMenu() override {}
    void goToShop() override {}
    void goToBattle() override {}
};

NoScreens noScreens;
Screens* installed = &noScreens;

} // namespace

Screens& screens() {
    return *installed;
}

void setScreens(Screens* navigator) {
    installed = navigator ? navigator : &noScreens;
}

eng::Node* runningScreenLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return scene->getChildren().at(0);
}

} // namespace flow
