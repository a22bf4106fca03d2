// The game's process-wide state, put back before each test of a program that runs the game (linked as an
// object, so the step is added before main runs).

#include "support/ProcessReset.h"

#include "assets/storage/KeyValueStore.h"
#include "battle/BattleScene.h"
#include "flow/Screens.h"
#include "menus/EndUiScene.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "rules/GameRandom.h"
#include "shell/GameNames.h"
#include "state/DateSave.h"

namespace {

void resetGame() {
    // The store's file is the game's save, named as the program names it at start.
    eng::KeyValueStore::getInstance()->setFileName(kSaveFileName);
    DateSave::resetToProcessStart();
    gameRandom() = GameRandom{};
    flow::setScreens(nullptr);
    myHero = nullptr;
    endUi = nullptr;
    firstUiVisibleSize = {};
    firstUiorigin = {};
    upgradeVisibleSize = {};
    upgradeUiorigin = {};
    endUiSceneVisibleSize = {};
    endUiSceneorigin = {};
}

[[maybe_unused]] const bool added = (support::addResetStep(&resetGame), true);

} // namespace
