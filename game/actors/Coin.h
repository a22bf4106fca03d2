#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// A coin (kind 1) or star (kind 2) lying on the ground, spinning, until the captain collects it or it
// scrolls away. The body is drawn at its world position minus the run's frame count by the frame loop.
class Coin : public eng::Node {
public:
    static Coin* create();

    // Body at (x, y) with the spin clip prefix1..prefix<count> at 0.05 s per frame, forever; world
    // position (wx, wy). `flag` is accepted and not used. A kind other than 1 or 2 gets no shadow and
    // draws nothing.
    void initCoin(float x, float y, float wx, float wy, const std::string& atlas, const std::string& picture,
                  const std::string& prefix, int count, int coinKind, bool flag, float scale);

    std::string typeName() const override { return "Coin"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    float worldX = 0;
    float worldY = 0;
    int kind = 0;
    bool isCollected = false;
};
