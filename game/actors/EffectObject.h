#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// The holder of a one-off visual effect on the ground. The battle runs the clip on its sprite and marks
// it finished when the clip ends; the frame loop then removes it.
class EffectObject : public eng::Node {
public:
    static EffectObject* create();

    // World position (x, y); the sprite is first drawn at (x - shiftX, y - shiftY) and from the next
    // frame loop pass at its scrolled world position.
    void initEffectObjectFirst(float x, float y, const std::string& picture, float shiftX, float shiftY);

    std::string typeName() const override { return "EffectObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* effectSprite = nullptr;
    float worldX = 0;
    float worldY = 0;
    bool isFinished = false;
};
