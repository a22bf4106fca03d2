#include "shell/Navigation.h"

#include "assets/ImagePreloader.h"
#include "assets/audio/AudioEngine.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/RadialWipeTransition.h"
#include "flow/Screens.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "shell/ScreenPictures.h"

namespace {

// Every screen change: the music of the screen left behind stops (the battle starts its own), the next
// screen is built, and a clockwise radial wipe of 1.0 s replaces the running one, which is released with
// everything on it.
class GameScreens : public flow::Screens {
public:
    void goToMenu() override { change(&FirstPage::createFirstPageScene, ScreenStage::Menu); }
    void goToShop() override { change(&UpgradePage::createUpgradePage, ScreenStage::Shop); }
    void goToBattle() override { change(&BattleScene::createBattleScene, ScreenStage::Battle); }
    void waysOutShown() override {
        eng::ImagePreloader::getInstance()->ahead(picturesAhead(ScreenStage::BattleLeaving));
    }

private:
    // The pictures for what comes after the new screen are asked for once it is built: the wipe's second
    // is time for the worker to decode what the new screen shows later.
    static void change(eng::Scene* (*build)(), ScreenStage stage) {
        eng::AudioEngine::getInstance()->stopBackgroundMusic();
        eng::Scene* next = build();
        eng::Director::getInstance()->replaceScene(eng::RadialWipeTransition::create(1.0f, next));
        eng::ImagePreloader::getInstance()->ahead(picturesAhead(stage));
    }
};

} // namespace

void installNavigation() {
    static GameScreens screens;
    flow::setScreens(&screens);
}
