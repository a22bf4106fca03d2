/*
 * Turns a shooter's position and a weapon number into bullets. addHeroBullet serves the captain by
 * weaponType; addSurvivorBullet serves squad members and helicopters by a separate numbering. Both
 * pick a sound, picture, damage and list of ShotSpec entries, and addSquadBullets makes one bullet
 * per entry and puts it in both the layer and bulletList. From there moveSquadBullets flies it,
 * tests it for hits and removes it. The muzzle flash is a separate picture with no part in hits.
 */
#include "actions/CallFuncN.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "battle/BattleScene.h"

#include <cmath>
#include <numbers>

namespace {

struct ShotSpec {
    float dx = 0;
    float dy = 0;
    float vx = 0;
    float vy = 0;
    // Rotation runs opposite to the angle of flight: a shot going up at 90 degrees gets -90.
    float rotation = -90;
};

// A straight-up shot offset by (dx, dy) from the shooter.
constexpr ShotSpec up(float dx, float dy, float vy) {
    return {dx, dy, 0, vy, -90};
}

// A pellet leaving at theta degrees from the positive x axis at 10 px per frame.
ShotSpec pellet(double theta) {
    double rad = theta * std::numbers::pi / 180.0;
    // A theta of 70 gives about (3.4, 9.4) and leans right, 110 gives (-3.4, 9.4) and leans left,
    // and 90 goes straight up.
    return {0, 50, static_cast<float>(10 * std::cos(rad)), static_cast<float>(10 * std::sin(rad)),
            static_cast<float>(-theta)};
}

} // namespace

void BattleScene::addFireSprite(int x, int y, const std::string& picture) {
    auto* flash = eng::Sprite::create(picture);
    flash->setPosition(static_cast<float>(x), static_cast<float>(y));
    flash->setRotation(-90);
    addChild(flash, BattleZ::MuzzleFlash);
    // The flash is already at scale 1, so the scaling changes nothing visible and serves as a 0.05
    // s wait before removal.
    flash->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.05f, 1.0f),
                               eng::CallFuncN::create([this](eng::Node* node) { removeFireSprite(node); })}));
}

void BattleScene::removeFireSprite(eng::Node* flash) {
    flash->removeFromParent();
}

namespace {

void addSquadBullets(BattleScene& battle, float x, float y, const char* picture, float damage,
                     std::initializer_list<ShotSpec> shots) {
    // Each bullet carries the full damage, so two shots of 5 can take 10 life in one volley.
    for (const ShotSpec& shot : shots) {
        auto* bullet = BulletObject::create();
        bullet->initEasyBullet(x + shot.dx, y + shot.dy, picture, shot.vx, shot.vy, 0.5f, damage, 0, 0);
        bullet->bulletSprite->setRotation(shot.rotation);
        battle.addChild(bullet, BattleZ::Bullet);
        battle.bulletList.pushBack(bullet);
    }
}

} // namespace

void BattleScene::addHeroBullet() {
    eng::Vec2 at = myHero->bodySprite->getPosition();
    const float X = at.x;
    const float Y = at.y;
    switch (weaponType) {
    case 0:
        playEffect("sound/gun_1.mp3");
        addSquadBullets(*this, X, Y, "bullet_1.png", 5, {up(0, 50, 8)});
        break;
    case 1:
        playEffect("sound/gun_1.mp3");
        addSquadBullets(*this, X, Y, "bullet_1.png", 5, {up(-10, 50, 8), up(10, 50, 8)});
        break;
    case 2:
        playEffect("sound/sound_UZI_fire1.mp3");
        addSquadBullets(*this, X, Y, "bullet_2.png", 3, {up(0, 50, 10)});
        break;
    case 3:
        playEffect("sound/sound_UZI_fire1.mp3");
        addSquadBullets(*this, X, Y, "bullet_2.png", 3, {up(-10, 50, 10), up(10, 50, 10)});
        break;
    case 4:
        playEffect("sound/sound_shotgun_fire1.mp3");
        addSquadBullets(*this, X, Y, "bullet_4.png", 3,
                        {pellet(70), pellet(80), pellet(90), pellet(100), pellet(110)});
        break;
    case 5:
        playEffect("sound/sound_SCARH_fire1.mp3");
        // The middle bullet flies at 15 px a frame against 11 for its neighbours, so it pulls
        // ahead by 4 px each frame.
        addSquadBullets(*this, X, Y, "bullet_5.png", 8, {up(0, 50, 15), up(-5, 50, 11), up(5, 50, 11)});
        break;
    case 6:
        playEffect("sound/sound_M249_fire1.mp3");
        // An arrowhead: the middle bullet starts 60 px up, the inner pair 55 and the outer pair
        // 50, and equal speed keeps the shape.
        addSquadBullets(*this, X, Y, "bullet_6.png", 8,
                        {up(0, 60, 11), up(-8, 55, 11), up(8, 55, 11), up(16, 50, 11), up(-16, 50, 11)});
        break;
    default:
        break;
    }
}

void BattleScene::addSurvivorBullet(float x, float y, int type) {
    switch (type) {
    case 1:
        playEffect("sound/gun_1.mp3");
        addSquadBullets(*this, x, y, "bullet_1.png", 5, {up(0, 50, 8)});
        break;
    case 2:
        playEffect("sound/sound_UZI_fire1.mp3");
        addSquadBullets(*this, x, y, "bullet_1.png", 5, {up(-10, 50, 8), up(10, 50, 8)});
        break;
    case 3:
        playEffect("sound/sound_UZI_fire1.mp3");
        addSquadBullets(*this, x, y, "bullet_3.png", 5, {up(0, 50, 8)});
        break;
    case 4:
        playEffect("sound/sound_shotgun_fire1.mp3");
        addSquadBullets(*this, x, y, "bullet_4.png", 3, {pellet(70), pellet(80), pellet(90), pellet(100)});
        break;
    case 5:
        playEffect("sound/sound_SCARH_fire1.mp3");
        addSquadBullets(*this, x, y, "bullet_5.png", 5, {up(0, 50, 8)});
        break;
    // The type flyHelicopters passes. Its row is 120 px wide with a bullet every 30 px.
    case 11:
        playEffect("sound/sound_helicopter_fire.mp3");
        addSquadBullets(*this, x, y, "bullet_5.png", 6,
                        {up(60, 50, 8), up(30, 50, 8), up(0, 50, 8), up(-30, 50, 8), up(-60, 50, 8)});
        break;
    default:
        break;
    }
}
