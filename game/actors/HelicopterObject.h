#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// The support helicopter: climbs in from the bottom edge, hovers sweeping from side to side while it
// fires its shots, then sinks away. Its flight and fire are run by the frame loop.
class HelicopterObject : public eng::Node {
public:
    static HelicopterObject* create();

    // The body at (x, y) with the rotor clip; the text and the two floats are accepted and unused.
    void initHelicopterObjectFirst(float x, float y, const std::string& unusedText, float unusedA,
                                   float unusedB);

    std::string typeName() const override { return "HelicopterObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    float velocityX = -5.0f;
    float velocityY = 5.0f;
    int magazineSize = 5;
    // The first magazine holds 3 shots; reloads fill it to magazineSize.
    int bulletsLeft = 3;
    int fireInterval = 10;
    int reloadTime = 60;
    int reloadCountdown = 0;
    int fireCounter = 0;
    int shotsLeft = 30;
};
