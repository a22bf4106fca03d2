#pragma once

#include "actors/Gun.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// The support helicopter: climbs in from the bottom edge, hovers sweeping from side to side while it
// fires its shots, then sinks away. Its flight and fire are run by the frame loop.
class HelicopterObject : public eng::Node, public Gun {
public:
    // The first magazine holds 3 shots, reloads fill it to 5; a shot every 10 frames, 60 to reload. The
    // rate factor stays 1.
    HelicopterObject() : Gun{5, 3, 10, 60} {}
    static HelicopterObject* create();

    // The body at (x, y) with the rotor clip; the text and the two floats are accepted and unused.
    void initHelicopterObjectFirst(float x, float y, const std::string& unusedText, float unusedA,
                                   float unusedB);

    std::string typeName() const override { return "HelicopterObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    float velocityX = -5.0f;
    float velocityY = 5.0f;
    int fireCounter = 0;
    int shotsLeft = 30;
};
