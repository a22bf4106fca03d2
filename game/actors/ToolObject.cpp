/*
 * Places a pickup's picture at its world position and remembers its kind, which is stored
 * unchecked and has no effect on how the body is built.
 */
#include "actors/ToolObject.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

ToolObject* ToolObject::create() {
    return eng::createNode<ToolObject>();
}

void ToolObject::initToolObjectFirst(float x, float y, const std::string& picture, int kind) {
    toolKind = kind;
    bodySprite = eng::Sprite::create(picture);
    worldX = x;
    worldY = y;
    bodySprite->setPosition(x, y);
    bodySprite->setAnchorPoint({0.5f, 0.5f});
    addChild(bodySprite, 0, "bodySprite");
}

void ToolObject::dumpFields(nlohmann::json& out) const {
    out["toolKind"] = toolKind;
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isCollected"] = isCollected;
    // Before initToolObjectFirst there is no body, and the image is then written as an empty text.
    out["image"] = bodySprite ? bodySprite->getImageName() : std::string();
}
