#include "battle/BattleScene.h"

#include <cmath>
#include <numbers>

namespace {

struct ProjectileKind {
    const char* atlas;
    const char* picture;
    const char* prefix;
    float speed;
    int count;
    float offsets[3]; // start x relative to the zombie, in creation order
};

constexpr ProjectileKind projectileKinds[3] = {
    {"zombie_bullet1.plist", "zombie_bullet1.png", "zombie_bullet1_", 6, 1, {0, 0, 0}},
    {"zombie_bullet2.plist", "zombie_bullet2.png", "zombie_bullet2_", 7, 2, {-20, 20, 0}},
    {"zombie_bullet3.plist", "zombie_bullet3.png", "zombie_bullet3_", 9, 3, {-30, 30, 0}},
};

} // namespace

void BattleScene::addEnemyBullet(float x, float y, int kind) {
    if (kind < 1 || kind > 3) return;
    const ProjectileKind& p = projectileKinds[kind - 1];
    const eng::Vec2 captain = myHero->bodySprite->getPosition();
    const double dx = static_cast<double>(captain.x - x);
    const double dy = static_cast<double>(y - captain.y);
    const double d = std::sqrt(dx * dx + dy * dy);
    // A zombie standing on the captain has no direction to him; it throws straight down, as one straight
    // above him does, so the velocity stays a number.
    double a = -std::numbers::pi / 2;
    if (d > 0) {
        a = std::acos(dx / d);
        if (captain.y < y) a = -a;
    }
    const float rotation = static_cast<float>(static_cast<int>(a * 180.0 / std::numbers::pi));
    const float vx = static_cast<float>(std::cos(a) * static_cast<double>(p.speed));
    const float vy = static_cast<float>(std::sin(a) * static_cast<double>(p.speed));
    // Every projectile of one throw flies along the direction from the zombie itself: they fly parallel.
    for (int i = 0; i < p.count; ++i) {
        BulletObject* bullet = BulletObject::create();
        bullet->initAnimationBullet(x + p.offsets[i], y, p.atlas, p.picture, p.prefix, 6, true, vx, vy, 1.0f,
                                    1.0f, 0.05f, rotation);
        bullet->bulletSprite->setRotation(rotation);
        addChild(bullet, BattleZ::Bullet);
        enemyBulletList.pushBack(bullet);
    }
}
