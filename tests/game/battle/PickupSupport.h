#pragma once

#include "support/BattleFixture.h"

#include <string>
#include <vector>

// A running squad member of `type` with `life` of `maxLife`, in both survivor lists as a join leaves it.
inline SurvivorObject* addSquadMember(BattleScene& battle, int type, int life, int maxLife,
                                      eng::Vec2 at = {200, 300}) {
    auto* s = SurvivorObject::create();
    s->initWaitSurvivor(at.x, at.y, "survivor1_wait.png", type, 0);
    std::string n = std::to_string(type);
    s->initRunSurvivor(at.x, at.y, "survivor" + n + "_move.plist", "survivor" + n + "_move.png",
                       "survivor" + n + "_move_", 6, type, 0.1f);
    s->maxLife = maxLife;
    s->life = life;
    battle.addChild(s, 165);
    battle.survivorList.pushBack(s);
    s->RunSurvival();
    battle.squadList.pushBack(s);
    return s;
}

// The tool flashes now on the layer.
inline std::vector<eng::Sprite*> toolEffects(BattleScene& battle) {
    std::vector<eng::Sprite*> found;
    for (eng::Node* child : battle.getChildren())
        if (child->getName() == "toolEffect") found.push_back(static_cast<eng::Sprite*>(child));
    return found;
}
