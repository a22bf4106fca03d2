/*
 * Builds the helicopter's body with its looping rotor clip and dumps its flight and gun state.
 */
#include "actors/HelicopterObject.h"

#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/RepeatForever.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

HelicopterObject* HelicopterObject::create() {
    return eng::createNode<HelicopterObject>();
}

void HelicopterObject::initHelicopterObjectFirst(float x, float y, const std::string&, float, float) {
    // The body starts from an empty picture; the clip below supplies what is seen.
    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->setAnchorPoint({0.5f, 0.5f});
    bodySprite->setPosition(x, y);
    addChild(bodySprite, 1, "bodySprite");
    // Three frames of 0.05 s make a rotor cycle of 0.15 s, and the final true logs their names.
    bodySprite->runAction(
        makeLoopingClip("helicopter.plist", "helicopter.png", "helicopter_", 3, 0.05f, true));
}

void HelicopterObject::dumpFields(nlohmann::json& out) const {
    out["velocityX"] = velocityX;
    out["velocityY"] = velocityY;
    dumpGun(out);
    out["fireCounter"] = fireCounter;
    out["shotsLeft"] = shotsLeft;
}
