#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// A pickup lying on the track: a weapon (kinds 1..6) or a tool crate (kinds 7..11). Drawn at its world
// position minus the run's frame count by the frame loop; the captain collects it by touching it.
class ToolObject : public eng::Node {
public:
    static ToolObject* create();

    // Body from `picture` at world position (x, y).
    void initToolObjectFirst(float x, float y, const std::string& picture, int kind);

    std::string typeName() const override { return "ToolObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    int toolKind = 0;
    float worldX = 0;
    float worldY = 0;
    bool isCollected = false;
};
