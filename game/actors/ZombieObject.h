#pragma once

#include "assets/SpriteFrame.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// The enemy. An invisible actor node at the layer's origin; the body (on the placeholder picture, running
// a clip) and its shadow are siblings under it in layer coordinates. The body is drawn at its world
// position minus the run's frame count by the frame loop.
//
// States: 1 walking (walk clip forever), 3 attacking (attack clip once, projectile when its third frame
// shows), 2 falling (fall-down clip once, a 1.0 s blink, then removable). isBusy holds from the start of
// an attack until its end, and from the start of the fall for the rest of the zombie's life.
class ZombieObject : public eng::Node {
public:
    static ZombieObject* create();

    // Builds the zombie of `kind` at world position (x, y) and starts the given walk clip, forever. The
    // clip may be another kind's walk frames; they play until the first attack.
    void initRunZombie(float x, float y, const std::string& atlas, const std::string& picture,
                       const std::string& prefix, unsigned count, int kind, float delay);
    // Life and the three clips of kind 1, 2 or 3; any other kind changes nothing.
    void initZombiePlist(int kind);
    // Starts the attack clip unless a one-shot clip is playing.
    void AttackZombie();
    // Starts the death clip; it interrupts an attack and may be called again on a falling zombie.
    void FalldownZombie();
    // Restarts the kind's walk clip unless a one-shot clip is playing.
    void WalkZombie();
    void AttackEnd();
    void FallDownEnd();
    void ZombieRemove();
    // True while the body shows the attack's third frame (never when that frame is missing).
    bool showsShotFrame() const;

    std::string typeName() const override { return "ZombieObject"; }
    void dumpFields(nlohmann::json& out) const override;

    bool isRemovable = false;
    bool isBusy = false;
    int zombieType = 0;
    int life = 0;
    int attackCounter = 1;
    int state = 1;
    float worldX = 0;
    float worldY = 0;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* shadowSprite = nullptr;
    std::string falldownPlist;
    std::string falldownPicture;
    std::string falldownPrefix;
    int falldownFrameCount = 0;
    float falldownFrameDelay = 0.0f;
    std::string attackPlist;
    std::string attackPicture;
    std::string attackPrefix;
    int attackFrameCount = 0;
    float attackFrameDelay = 0.0f;
    std::string walkPlist;
    std::string walkPicture;
    std::string walkPrefix;
    int walkFrameCount = 0;
    float walkFrameDelay = 0.0f;
    eng::SpriteFramePtr shotFrame;
    bool hasShot = false;
};
