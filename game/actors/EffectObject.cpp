/*
 * Puts one picture on the ground and keeps its world position apart from where it is first drawn,
 * so the sprite can be placed anew as the track scrolls.
 */
#include "actors/EffectObject.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

EffectObject* EffectObject::create() {
    return eng::createNode<EffectObject>();
}

void EffectObject::initEffectObjectFirst(float x, float y, const std::string& picture, float shiftX,
                                         float shiftY) {
    effectSprite = eng::Sprite::create(picture);
    worldX = x;
    worldY = y;
    // With x 500 and shiftX 120 the sprite starts at 380, while worldX stays 500.
    effectSprite->setPosition(x - shiftX, y - shiftY);
    addChild(effectSprite, 0, "effectSprite");
}

void EffectObject::dumpFields(nlohmann::json& out) const {
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isFinished"] = isFinished;
}
