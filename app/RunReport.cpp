/*
 * Builds the report from snapshots: the tick that first finds a battle on screen fixes its layer
 * and starting values, and later ticks copy that layer's counters into fields, so the JSON can be
 * written after the layer is gone. Pickups have no counter to copy and come from comparing the
 * tool list with the previous tick's. Once finished is set, further ticks change nothing.
 */
#include "RunReport.h"

#include "SceneQuery.h"

#include "flow/Screens.h"

#include "battle/BattleScene.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

namespace app {

bool RunReport::afterTick(int64_t) {
    if (finished) return true;
    auto* layer = dynamic_cast<BattleScene*>(flow::runningScreenLayer());
    if (!started) {
        if (!layer) return false;
        started = true;
        battle = layer;
        // Read at the first battle tick, so later changes to the save do not reach the report.
        for (size_t i = 0; i < upgrades::kAll.size(); ++i)
            levels[i] = *upgrades::kAll[i].level;
        lifeNow = DateSave::life_NowRole;
        lifeTotal = DateSave::life_TotalRole;
    }
    if (layer != battle) {
        // The battle's screen was replaced: through QUIT, RETRY or UPGRADE.
        if (ended == "no battle") ended = "left";
        finished = true;
        lastTools.clear();
        return true;
    }
    // A pickup leaves the list in the tick the captain touches it; one that scrolled away leaves it
    // below the bottom edge.
    for (size_t i = 0; i < lastTools.size(); ++i) {
        ToolObject* tool = lastTools.at(i);
        if (layer->toolList.contains(tool)) continue;
        // A kind 3 tool missing from the list with its body at y 150 raises pickups[3]; at y -201
        // it scrolled away and is not counted. The kind check also keeps the index inside the 12
        // entries.
        if (tool->bodySprite && tool->bodySprite->getPositionY() >= -200 && tool->toolKind >= 1 &&
            tool->toolKind <= 11)
            ++pickups[static_cast<size_t>(tool->toolKind)];
    }
    // Taken after the comparison above; earlier, the two lists would be equal and no pickup would
    // show.
    lastTools = layer->toolList;
    frames = layer->frameCounter;
    coins = layer->coinsCollected;
    stars = layer->starsCollected;
    zombies = layer->zombiesKilled;
    freed = layer->survivorsGathered;
    largestSquad = layer->largestSquad;
    distance = layer->isRunEnded ? layer->runDistance : layer->frameCounter;
    // Tested before the frame limit, so a run that ends on the limit's own tick reports "fell".
    if (layer->isRunEnded) {
        ended = "fell";
        finished = true;
        lastTools.clear();
    } else if (frameLimit && layer->frameCounter >= *frameLimit) {
        ended = "frame limit";
        finished = true;
        lastTools.clear();
    }
    return finished;
}

nlohmann::json RunReport::json(int64_t ticksRun) const {
    nlohmann::json out;
    // A battle still going when the report is written was stopped from outside, and is reported
    // like one that met the limit.
    out["ended"] = started && !finished ? "frame limit" : ended;
    out["ticks"] = ticksRun;
    out["frames"] = frames;
    out["distance"] = distance;
    out["coins"] = coins;
    out["stars"] = stars;
    out["zombies"] = zombies;
    out["survivorsFreed"] = freed;
    out["largestSquad"] = largestSquad;
    nlohmann::json kinds = nlohmann::json::array();
    // Entry 0 belongs to no counted kind and is skipped, so kind 1 lands at array position 0.
    for (size_t k = 1; k < pickups.size(); ++k)
        kinds.push_back(pickups[k]);
    out["pickups"] = kinds; // tool kinds 1..11
    if (started) {
        nlohmann::json byKey = nlohmann::json::object();
        for (size_t i = 0; i < upgrades::kAll.size(); ++i)
            byKey[upgrades::kAll[i].key] = levels[i];
        out["levels"] = byKey;
        out["captainLife"] = {{"life_NowRole", lifeNow}, {"life_TotalRole", lifeTotal}};
    }
    return out;
}

} // namespace app
