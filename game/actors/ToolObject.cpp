/*
 * Sets up a pickup's body and world position, and dumps its state as JSON.
 */
#include "actors/ToolObject.h"

#include "actors/ActorSprite.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

ToolObject* ToolObject::create() {
    return eng::createNode<ToolObject>();
}

void ToolObject::initToolObjectFirst(float x, float y, const std::string& picture, int kind) {
    toolKind = kind;
    bodySprite = addActorSprite(this, picture, x, y, "bodySprite");
    // Kept apart from the sprite, whose y scrolling overwrites: worldY 900 shows at 600 on frame
    // 300.
    worldX = x;
    worldY = y;
}

void ToolObject::dumpFields(nlohmann::json& out) const {
    out["toolKind"] = toolKind;
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isCollected"] = isCollected;
    // Before initToolObjectFirst there is no body.
    out["image"] = bodySprite ? bodySprite->getImageName() : std::string();
}
