/*
 * Sets up a breakable obstacle and later plays its destruction. Setup stores the breaking clip
 * that belongs to the kind, and AddBoxBroken builds the animation from those fields, so setup must
 * come first. The last step of that animation raises isRemovable.
 */
#include "actors/BoxObject.h"

#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/CallFunc.h"
#include "actions/Sequence.h"
#include "actors/ActorSprite.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

BoxObject* BoxObject::create() {
    return eng::createNode<BoxObject>();
}

void BoxObject::InitBoxFirst(float x, float y, const std::string& picture, int boxKind) {
    kind = boxKind;
    bodySprite = addActorSprite(this, picture, x, y, "bodySprite");
    worldX = x;
    worldY = y;

    // Another kind gets no shadow and keeps a frame count of 0, so its breaking clip holds no
    // frames.
    if (kind == 1) {
        shadowSprite = eng::Sprite::create("shadow.png");
        shadowSprite->setPosition(36, 20);
        bodySprite->addChild(shadowSprite, -1, "shadowSprite");
        brokenPlist = "box_broken.plist";
        brokenPicture = "box_broken.png";
        brokenPrefix = "box_broken_";
        brokenFrameCount = 4;
        brokenFrameDelay = 0.05f;
    } else if (kind == 2) {
        shadowSprite = eng::Sprite::create("shadow.png");
        shadowSprite->setPosition(25, 2);
        shadowSprite->setScale(1.2f);
        bodySprite->addChild(shadowSprite, -1, "shadowSprite");
        brokenPlist = "oildrum_broken.plist";
        brokenPicture = "oildrum_broken.png";
        brokenPrefix = "oildrum_broken_";
        brokenFrameCount = 3;
        brokenFrameDelay = 0.05f;
    }
}

void BoxObject::AddBoxBroken() {
    bodySprite->stopAllActions();
    // A negative count cast straight to unsigned would become a huge number of frames to reserve
    // and look up.
    unsigned count = brokenFrameCount > 0 ? static_cast<unsigned>(brokenFrameCount) : 0u;
    eng::Animation* clip =
        makeClipAnimation(brokenPlist, brokenPicture, brokenPrefix, count, brokenFrameDelay);
    // The callback waits for the clip to end: 4 frames of 0.05 s take 0.2 s for kind 1, 3 frames
    // 0.15 s for kind 2.
    bodySprite->runAction(
        eng::Sequence::create({eng::Animate::create(clip), eng::CallFunc::create([this] { RemoveBox(); })}));
}

void BoxObject::RemoveBox() {
    isRemovable = true;
}

void BoxObject::dumpFields(nlohmann::json& out) const {
    out["kind"] = kind;
    out["life"] = life;
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isRemovable"] = isRemovable;
}
