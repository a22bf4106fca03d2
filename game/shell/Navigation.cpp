#include "shell/Navigation.h"

#include "assets/audio/AudioEngine.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/RadialWipeTransition.h"
#include "flow/Screens.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"

namespace {

// Every screen change: the music of the screen left behind stops (the battle starts its own), the next
// screen is built, and a clockwise radial wipe of 1.0 s replaces the running one, which is released with
// everything on it.
class GameScreens : public flow::Screens {
public:
    void goToMenu() override { change(&FirstPage::createFirstPageScene); }
    void goToShop() override { change(&UpgradePage::createUpgradePage); }
    void goToBattle() override { change(&BattleScene::createBattleScene); }

private:
    static void change(eng::Scene* (*build)()) {
        eng::AudioEngine::getInstance()->stopBackgroundMusic();
        eng::Scene* next = build();
        eng::Director::getInstance()->replaceScene(eng::RadialWipeTransition::create(1.0f, next));
    }
};

} // namespace

void installNavigation() {
    static GameScreens screens;
    flow::setScreens(&screens);
}
