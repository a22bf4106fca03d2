/*
 * Sets up a shot as one child sprite, either a still picture or a frame clip, and stores the
 * damage, scale and velocity it is to fly with. One of the two init methods must run before
 * bulletSprite is used. These methods neither move the sprite after setup nor set isSpent.
 */
#include "actors/BulletObject.h"

#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/CallFunc.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

BulletObject* BulletObject::create() {
    return eng::createNode<BulletObject>();
}

void BulletObject::initEasyBullet(float x, float y, const std::string& picture, float vx, float vy,
                                  float scale, float damageValue, float shiftX, float shiftY) {
    damage = damageValue;
    bulletSprite = eng::Sprite::create(picture);
    // The shift moves only the drawn sprite; startX and startY keep the unshifted point. With x
    // 100 and shiftX 8 the sprite sits at 92 and startX is 100.
    bulletSprite->setPosition(x - shiftX, y - shiftY);
    bulletSprite->setScale(scale);
    addChild(bulletSprite, 0, "bulletSprite");
    // The cast drops the fraction, so 12.9 is kept as 12.
    startX = static_cast<int>(x);
    startY = static_cast<int>(y);
    bulletScale = scale;
    velocityX = vx;
    velocityY = vy;
}

void BulletObject::initAnimationBullet(float x, float y, const std::string& atlas, const std::string& picture,
                                       const std::string& prefix, int count, bool loop, float vx, float vy,
                                       float scale, float damageValue, float delay, float rotation) {
    damage = damageValue;
    velocityX = vx;
    velocityY = vy;
    bulletScale = scale;
    // A placeholder picture, which the clip's frames replace once the action runs.
    bulletSprite = eng::Sprite::create("emptySprite.png");
    bulletSprite->setPosition(x, y);
    bulletSprite->setScale(scale);
    bulletSprite->setRotation(rotation);
    addChild(bulletSprite, 0, "bulletSprite");
    // A count below 1 collects no frame (the count is compared as a signed number).
    unsigned frames = count > 0 ? static_cast<unsigned>(count) : 0u;
    if (loop) {
        bulletSprite->runAction(makeLoopingClip(atlas, picture, prefix, frames, delay));
    } else {
        bulletSprite->runAction(eng::Sequence::create(
            {eng::Animate::create(makeClipAnimation(atlas, picture, prefix, frames, delay)),
             eng::CallFunc::create([this] { BulletAttackEnd(); })}));
    }
}

// The end of the clip changes no state: isSpent and the velocity stay as they were.
void BulletObject::BulletAttackEnd() {}

void BulletObject::dumpFields(nlohmann::json& out) const {
    out["startX"] = startX;
    out["startY"] = startY;
    out["isSpent"] = isSpent;
    out["damage"] = damage;
    out["bulletScale"] = bulletScale;
    out["velocityX"] = velocityX;
    out["velocityY"] = velocityY;
}
