#pragma once

#include "assets/FileUtils.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"

// Runs a fresh battle on a headless 720 x 1280 device with the wall clock pinned, as the program does
// after PLAY; the save folder must already be set. `platform` must outlive the run.
inline BattleScene* startBenchBattle(eng::HeadlessPlatform& platform) {
    eng::setWallClockOverride(1700000000);
    eng::FileUtils::getInstance()->addSearchPath(SQUADRUN_RES_DIR);
    auto* director = eng::Director::getInstance();
    director->reset();
    director->setPlatform(&platform);
    auto* view = eng::View::createWithRect("bench", eng::Rect(0, 0, 720, 1280), 1.0f);
    director->setView(view);
    view->setFrameSize(720, 1280);
    view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
    director->runWithScene(BattleScene::createBattleScene());
    return static_cast<BattleScene*>(director->getRunningScene()->getChildren().at(0));
}
