#include "battle/BattleScene.h"
#include "flow/AdmobHelper.h"
#include "flow/Screens.h"
#include "menus/EndUiScene.h"
#include "state/DateSave.h"

#include <nlohmann/json.hpp>

namespace {

using TouchEventType = eng::Button::TouchEventType;

// Takes the overlay off the battle. The global is cleared with it: the overlay is freed once the
// battle lets go of it, and nothing may reach it through the pointer afterwards.
void removeOverlay() {
    if (!endUi) return;
    endUi->removeFromParent();
    endUi = nullptr;
}

// The run's takings reach the saved progress only on leaving the run.
void creditRun(int coins, int stars) {
    DateSave::money = DateSave::addToCounter(DateSave::money, coins);
    DateSave::starNumber = DateSave::addToCounter(DateSave::starNumber, stars);
    DateSave::saveData();
}

// Every screen change after a finished run that may carry an advertisement counts in playTime; every
// third one, starting with the first, shows it.
void countAdvertisement() {
    const bool showAd = DateSave::playTime % 3 == 0;
    DateSave::playTime = DateSave::addToCounter(DateSave::playTime, 1);
    if (showAd) AdmobHelper::showAdsGame();
}

} // namespace

void BattleScene::btnPasueInGameCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    // Also true once the run has ended: the pause button is dead behind the results panel.
    if (isPaused) return;
    unscheduleUpdate();
    AddPasueUi();
    isPaused = true;
}

void BattleScene::AddPasueUi() {
    EndUiScene* overlay = EndUiScene::create();
    endUi = overlay;
    overlay->addPasueUi();
    addChild(overlay, BattleZ::Overlay);
    flow::screens().waysOutShown();
    // The buttons live inside the battle layer, so the layer outlives every call they make.
    overlay->resumeButton->addTouchEventListener(
        [this](eng::Ref* sender, TouchEventType type) { btnResumeInGameCallback(sender, type); });
    overlay->quitButton->addTouchEventListener(
        [this](eng::Ref* sender, TouchEventType type) { btnQuitInGameCallback(sender, type); });
}

void BattleScene::btnResumeInGameCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    if (!isPaused || isRunEnded || isLeavingRun) return;
    isPaused = false;
    removeOverlay();
    // frameCounter did not move while the loop was stopped, so the run goes on from the same frame.
    scheduleUpdate();
}

void BattleScene::btnQuitInGameCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    if (isLeavingRun) return;
    isLeavingRun = true;
    removeOverlay();
    creditRun(coinsCollected, starsCollected);
    // Quitting is not a finished run: no advertisement, playTime unchanged.
    flow::screens().goToMenu();
}

void BattleScene::AddEndUi() {
    if (isRunEnded) return;
    isRunEnded = true;
    isPaused = true;
    unscheduleUpdate();

    EndUiScene* overlay = EndUiScene::create();
    endUi = overlay;
    overlay->initEndUiScene();
    addChild(overlay, BattleZ::Overlay);
    flow::screens().waysOutShown();

    runDistance = frameCounter;
    // Written before the overlay's first frame, so its count-up starts from these targets.
    overlay->targetTotals = {coinsCollected, starsCollected,    runDistance,
                             zombiesKilled,  survivorsGathered, largestSquad};

    overlay->retryButton->addTouchEventListener(
        [this](eng::Ref* sender, TouchEventType type) { btnRetryInGameCallback(sender, type); });
    overlay->upgradeButton->addTouchEventListener(
        [this](eng::Ref* sender, TouchEventType type) { btnUpgradeInGameCallback(sender, type); });
}

void BattleScene::btnRetryInGameCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    if (!isRunEnded || isLeavingRun) return;
    isLeavingRun = true;
    countAdvertisement();
    removeOverlay();
    creditRun(coinsCollected, starsCollected);
    // The new battle reads the progress just saved and starts its own music.
    flow::screens().goToBattle();
}

void BattleScene::btnUpgradeInGameCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    if (!isRunEnded || isLeavingRun) return;
    isLeavingRun = true;
    countAdvertisement();
    // The results panel stays on the battle until the shop replaces the screen.
    creditRun(coinsCollected, starsCollected);
    flow::screens().goToShop();
}

void BattleScene::pressBackKey() {
    if (isLeavingRun || isRunEnded) return;
    if (!isPaused) {
        btnPasueInGameCallback(pauseButton, TouchEventType::ENDED);
        return;
    }
    auto* overlay = dynamic_cast<EndUiScene*>(getChildByName("EndUiScene"));
    btnResumeInGameCallback(overlay ? overlay->resumeButton : nullptr, TouchEventType::ENDED);
}

void BattleScene::dumpPauseEnd(nlohmann::json& out) const {
    out["isRunEnded"] = isRunEnded;
    out["isLeavingRun"] = isLeavingRun;
    // Read from the layer's children, not the global: after a screen change the global may name an
    // overlay of another battle.
    auto* overlay = dynamic_cast<const EndUiScene*>(getChildByName("EndUiScene"));
    if (!overlay) {
        out["endUi"] = nullptr;
        return;
    }
    nlohmann::json entry;
    entry["mode"] = overlay->retryButton ? "results" : "pause";
    entry["targetTotals"] = overlay->targetTotals;
    entry["shownTotals"] = overlay->shownTotals;
    out["endUi"] = std::move(entry);
}
