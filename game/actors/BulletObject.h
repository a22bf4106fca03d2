#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

#include <string>

// A shot of the squad, the helicopter or a zombie. Lives in screen coordinates and flies in a straight
// line: the frame loop adds its velocity to the sprite's position every frame.
class BulletObject : public eng::Node {
public:
    static BulletObject* create();

    // A bullet from one picture, drawn at (x - shiftX, y - shiftY).
    void initEasyBullet(float x, float y, const std::string& picture, float vx, float vy, float scale,
                        float damageValue, float shiftX, float shiftY);
    // A bullet whose sprite runs the clip prefix1..prefix<count>, forever when `loop`, else once.
    void initAnimationBullet(float x, float y, const std::string& atlas, const std::string& picture,
                             const std::string& prefix, int count, bool loop, float vx, float vy, float scale,
                             float damageValue, float delay, float rotation);
    // End of a clip played once: the last frame stays and the bullet flies on.
    void BulletAttackEnd();

    std::string typeName() const override { return "BulletObject"; }
    void dumpFields(nlohmann::json& out) const override;

    eng::Sprite* bulletSprite = nullptr;
    int startX = 0;
    int startY = 0;
    bool isSpent = false;
    float damage = 0.0f;
    float bulletScale = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};
