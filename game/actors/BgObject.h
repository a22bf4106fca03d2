#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// One tile of the scrolling ground; the frame loop scrolls it and moves it above the other tile once it
// has left the screen.
class BgObject : public eng::Node {
public:
    static BgObject* create();

    // The tile picture centred at world (x, y).
    void initBgObjectFirst(float x, float y, const std::string& picture);

    std::string typeName() const override { return "BgObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    float worldX = 0;
    float worldY = 0;
};
