#pragma once

#include "scene/Layer.h"

#include <string>

namespace eng {
class Scene;
}

// The battle screen's layer. For now an empty screen that PLAY leads to.
class BattleScene : public eng::Layer {
public:
    /// A new screen whose only child is a new battle layer.
    static eng::Scene* createBattleScene();
    /// Allocates and initialises a battle layer; null if its initialisation fails.
    static BattleScene* create();

    bool init() override;
    std::string typeName() const override { return "BattleScene"; }
};
