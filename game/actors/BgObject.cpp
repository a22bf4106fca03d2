/*
 * Places one ground picture and records the same point as its world position, so the sprite and
 * the coordinates start out equal.
 */
#include "actors/BgObject.h"

#include "actors/ActorSprite.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

BgObject* BgObject::create() {
    return eng::createNode<BgObject>();
}

void BgObject::initBgObjectFirst(float x, float y, const std::string& picture) {
    bodySprite = addActorSprite(this, picture, x, y, "bodySprite");
    worldX = x;
    worldY = y;
}

void BgObject::dumpFields(nlohmann::json& out) const {
    out["worldX"] = worldX;
    out["worldY"] = worldY;
}
