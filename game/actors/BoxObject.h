#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// A wooden box (kind 1) or oil drum (kind 2) standing at the edge of the track. Bullets wear its life
// down; at 0 or below it plays its breaking clip and becomes removable. Drawn at its world position
// minus the run's frame count by the frame loop.
class BoxObject : public eng::Node {
public:
    static BoxObject* create();

    // Body from `picture` at world position (x, y); kind 1 or 2 also gets its shadow and breaking clip.
    void InitBoxFirst(float x, float y, const std::string& picture, int boxKind);
    // Plays the breaking clip once in place of the picture, then RemoveBox.
    void AddBoxBroken();
    void RemoveBox();

    std::string typeName() const override { return "BoxObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* shadowSprite = nullptr;
    int life = 15;
    int kind = 0;
    float worldX = 0;
    float worldY = 0;
    bool isRemovable = false;
    std::string brokenPlist;
    std::string brokenPicture;
    std::string brokenPrefix;
    int brokenFrameCount = 0;
    float brokenFrameDelay = 0.0f;
};
