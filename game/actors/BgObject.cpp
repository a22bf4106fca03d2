/*
 * Builds a ground tile from one child sprite and records its starting world position for the dump;
 * initBgObjectFirst must run before bodySprite is used.
 */
#include "actors/BgObject.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

BgObject* BgObject::create() {
    return eng::createNode<BgObject>();
}

void BgObject::initBgObjectFirst(float x, float y, const std::string& picture) {
    bodySprite = eng::Sprite::create(picture);
    worldX = x;
    worldY = y;
    bodySprite->setPosition(x, y);
    bodySprite->setAnchorPoint({0.5f, 0.5f});
    addChild(bodySprite, 0, "bodySprite");
}

void BgObject::dumpFields(nlohmann::json& out) const {
    out["worldX"] = worldX;
    out["worldY"] = worldY;
}
