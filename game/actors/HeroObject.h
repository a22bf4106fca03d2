#pragma once

#include "actors/SquadMember.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// The captain. An invisible actor node at the layer's origin; his body sprite (in screen coordinates)
// runs the run clip and carries his shadow. The combat fields are read and changed by the battle.
class HeroObject : public eng::Node, public SquadMember {
public:
    // The captain's gun: 6 shots, one every 12 frames, 30 frames to reload; shellDuration starts at 20.
    HeroObject() : SquadMember(Gun{6, 6, 12, 30}, 20) {}
    static HeroObject* create();

    // Builds the body at (x, y), its shadow and the looping run clip prefix1..prefix<count>.
    void initRunHero(float x, float y, const std::string& atlas, const std::string& picture,
                     const std::string& prefix, unsigned count, int type, float delay);
    // Starts an armour shell of `seconds`; a second shell while one runs gets its own sprite and timer.
    void addShellHero(int seconds);
    // End of a shell's timer: the shell flag goes off and that shell sprite leaves.
    void removeShellSprite(eng::Node* node);
    // Halves the fire interval and reload for `seconds`.
    void SpeedUpFireRate(int seconds);
    // End of a speed-up's timer.
    void NormalFireRate(eng::Node* node);

    std::string typeName() const override { return "HeroObject"; }
    void dumpFields(nlohmann::json& out) const override;

    int heroType = 0;
    int life = 30;
    int maxLife = 30;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* shadowSprite = nullptr;
};
