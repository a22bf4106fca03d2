/*
 * Places an effect's sprite away from its world point while worldX and worldY keep the unshifted
 * point: x 100 with shiftX 30 draws at 70 and records 100.
 */
#include "actors/EffectObject.h"

#include "actors/ActorSprite.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

EffectObject* EffectObject::create() {
    return eng::createNode<EffectObject>();
}

void EffectObject::initEffectObjectFirst(float x, float y, const std::string& picture, float shiftX,
                                         float shiftY) {
    effectSprite = addActorSprite(this, picture, x - shiftX, y - shiftY, "effectSprite");
    worldX = x;
    worldY = y;
}

void EffectObject::dumpFields(nlohmann::json& out) const {
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isFinished"] = isFinished;
}
