#include "shell/GameApplication.h"

#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "menus/FirstPage.h"
#include "rules/Frames.h"
#include "shell/BackKey.h"
#include "shell/DesktopControls.h"
#include "shell/GameNames.h"
#include "shell/Navigation.h"
#include "shell/ScreenPictures.h"
#include "state/DateSave.h"

void GameApplication::initSurfaceAttributes() {
    // red, green, blue, alpha, depth, stencil bits
    eng::View::setSurfaceAttributes(eng::SurfaceAttributes{8, 8, 8, 8, 24, 8});
}

bool GameApplication::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    eng::View* view = director->getView();
    // On the phone the host has created the view already; on the desktop it is a window made here.
    if (!view) {
        view = eng::View::createWithRect(kGameTitle, eng::Rect(0, 0, 640, 960), 1.0f);
        director->setView(view);
    }
    view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
    director->setAnimationInterval(1.0 / kFramesPerSecond);
    // Appended after the engine's own paths, so asset names such as "font/font.ttf" resolve under "res".
    eng::FileUtils::getInstance()->addSearchPath("res");
    installNavigation();
    installBackKeyListener();
    installDesktopControls();
    director->runWithScene(startInBattle ? BattleScene::createBattleScene()
                                         : FirstPage::createFirstPageScene());
    eng::ImagePreloader::getInstance()->ahead(
        picturesAhead(startInBattle ? ScreenStage::Battle : ScreenStage::Menu));
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

void GameApplication::dumpState(nlohmann::json& out) {
    DateSave::dumpState(out["save"]);
    dumpBattleState(out);
}
