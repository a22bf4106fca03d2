#pragma once

#include "actors/SquadMember.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

#include <array>
#include <string>

// A survivor found on the track: waits at its world position until the captain reaches it, then runs
// in the squad's formation and fires like the captain, with a portrait card shown under his.
class SurvivorObject : public eng::Node, public SquadMember {
public:
    // A survivor's gun until its kind is set: 3 shots, one every 10 frames, 60 frames to reload;
    // shellDuration starts at 30.
    SurvivorObject() : SquadMember(Gun{3, 3, 10, 60}, 30) {}
    static SurvivorObject* create();

    // The waiting picture at world (x, y) and the per-type run clip and weapon data; `unused` is accepted
    // and ignored.
    void initWaitSurvivor(float x, float y, const std::string& picture, int type, float unused);
    // The portrait card with its life bar, and a second (running) body at (x, y) with its clip. The
    // waiting body of initWaitSurvivor stays behind as a child nobody moves.
    void initRunSurvivor(float x, float y, const std::string& atlas, const std::string& picture,
                         const std::string& prefix, unsigned count, int type, float delay);
    // Switches to running with the per-type run clip.
    void RunSurvival();
    // Shows segments 1..life for a life of 1 to 8; any other life leaves the bar as it is.
    void lifeSurvivorRefresh();
    // The point the survivor walks to.
    void setItSholdBePosition(float x, float y);
    void addSurvivorShell(int seconds);
    void removeSurvivorShell(eng::Node* node);
    void SpeedUpSurvivorFireRate(int seconds);
    void NormalRireRate(eng::Node* node);

    std::string typeName() const override { return "SurvivorObject"; }
    void dumpFields(nlohmann::json& out) const override;

    float worldX = 0;
    float worldY = 0;
    float targetX = 0;
    float targetY = 0;
    bool isRemovable = false;
    int survivorType = 0;
    int maxLife = 3;
    int life = 3;
    int state = 1;
    int fireCounter = 0;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* shadowSprite = nullptr;
    eng::Sprite* panelSprite = nullptr;
    eng::Sprite* panelIcon = nullptr;
    eng::Sprite* lifeBarSprite = nullptr;
    std::array<eng::Sprite*, 8> lifePips{};
    // Run clip; the texts point at constant strings of the per-type table.
    const char* runPlist = "";
    const char* runPicture = "";
    const char* runPrefix = "";
    int runFrameCount = 0;
    float runFrameDelay = 0.0f;
};
