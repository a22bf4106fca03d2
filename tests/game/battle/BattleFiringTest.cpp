/*
 * Fires volleys one at a time and compares the bullets and the sound they leave behind with tables
 * written as offsets from the shooter. Before each row the bullet list and the sound record are
 * emptied, so what is found afterwards came from that one call. No frame passes between firing and
 * comparing, so the bullets still stand at their start points. The muzzle flash is tested apart
 * from the volleys, by ticking until it leaves its parent.
 */
#include "support/BattleFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// One expected bullet: start point relative to the shooter, velocity and picture rotation.
struct Shot {
    float dx;
    float dy;
    float vx;
    float vy;
    // Degrees, with the opposite sign to the flight angle: a bullet flying straight up, at 90, has
    // -90.
    float rotation;
};

Shot up(float dx, float dy, float vy) {
    return {dx, dy, 0, vy, -90};
}

// Theta is in degrees, counted from the positive x axis towards straight up, and the speed is 10.
// pellet(70) gives vx 3.42, vy 9.40 and rotation -70; pellet(110) is its mirror image with vx
// -3.42.
Shot pellet(double theta) {
    const double rad = theta * 3.14159265358979323846 / 180.0;
    return {0, 50, static_cast<float>(10 * std::cos(rad)), static_cast<float>(10 * std::sin(rad)),
            static_cast<float>(-theta)};
}

// One table row; picture and damage hold for every bullet of the volley, while start, velocity and
// rotation come from its shots.
struct Volley {
    int type;
    const char* sound; // nullptr: no shot and no sound
    const char* picture;
    float damage;
    std::vector<Shot> shots;
};

// Checks the bullets one call added, in creation order, against a volley fired from (x, y).
void expectVolley(const BattleScene& battle, const Volley& v, float x, float y) {
    const auto& sounds = eng::AudioEngine::getInstance()->effectCounts();
    if (!v.sound) {
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(battle.bulletList.size(), 0u);
        return;
    }
    // The record is keyed by sound name, so this asks for one distinct sound, however many bullets
    // left.
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds.count(v.sound), 1u);
    // A wrong count leaves the function here, which keeps the loop below from indexing past the
    // end of either list.
    ASSERT_EQ(battle.bulletList.size(), v.shots.size());
    for (size_t i = 0; i < v.shots.size(); ++i) {
        SCOPED_TRACE(i);
        const BulletObject* b = battle.bulletList.at(i);
        const Shot& s = v.shots[i];
        EXPECT_EQ(b->bulletSprite->getImageName(), v.picture);
        EXPECT_FLOAT_EQ(b->bulletSprite->getPositionX(), x + s.dx);
        EXPECT_FLOAT_EQ(b->bulletSprite->getPositionY(), y + s.dy);
        // A tolerance is needed because pellets come from sine and cosine: at 90 degrees the
        // cosine is a tiny number, not exactly 0.
        EXPECT_NEAR(b->velocityX, s.vx, 1e-5);
        EXPECT_NEAR(b->velocityY, s.vy, 1e-5);
        EXPECT_NEAR(b->bulletSprite->getRotation(), s.rotation, 1e-4);
        EXPECT_FLOAT_EQ(b->damage, v.damage);
        EXPECT_FLOAT_EQ(b->bulletSprite->getScale(), 0.5f);
        EXPECT_EQ(b->getLocalZOrder(), 101);
    }
}

// Takes the bullets off the layer while the list can still reach them, then empties the list and
// the sound record. expectVolley relies on both being empty before a shot.
void clearBullets(BattleScene& battle) {
    for (size_t i = 0; i < battle.bulletList.size(); ++i)
        battle.bulletList.at(i)->removeFromParent();
    battle.bulletList.clear();
    eng::AudioEngine::getInstance()->resetRecord();
}

} // namespace

// The captain's volley for each weaponType: sound first, then the bullets in table order; a type outside
// 0..6 fires nothing and plays nothing.
TEST_F(BattleRun, CaptainVolleyByWeaponType) {
    start();
    myHero->bodySprite->setPosition(300, 200);
    const std::vector<Volley> volleys = {
        {0, "sound/gun_1.mp3", "bullet_1.png", 5, {up(0, 50, 8)}},
        {1, "sound/gun_1.mp3", "bullet_1.png", 5, {up(-10, 50, 8), up(10, 50, 8)}},
        {2, "sound/sound_UZI_fire1.mp3", "bullet_2.png", 3, {up(0, 50, 10)}},
        {3, "sound/sound_UZI_fire1.mp3", "bullet_2.png", 3, {up(-10, 50, 10), up(10, 50, 10)}},
        {4,
         "sound/sound_shotgun_fire1.mp3",
         "bullet_4.png",
         3,
         {pellet(70), pellet(80), pellet(90), pellet(100), pellet(110)}},
        {5, "sound/sound_SCARH_fire1.mp3", "bullet_5.png", 8, {up(0, 50, 15), up(-5, 50, 11), up(5, 50, 11)}},
        {6,
         "sound/sound_M249_fire1.mp3",
         "bullet_6.png",
         8,
         {up(0, 60, 11), up(-8, 55, 11), up(8, 55, 11), up(16, 50, 11), up(-16, 50, 11)}},
        {7, nullptr, nullptr, 0, {}},
        {-1, nullptr, nullptr, 0, {}},
    };
    for (const Volley& v : volleys) {
        SCOPED_TRACE(v.type);
        clearBullets(*battle);
        battle->weaponType = v.type;
        battle->addHeroBullet();
        expectVolley(*battle, v, 300, 200);
    }
}

// A survivor's or helicopter's volley by type; a type outside 1..5 and 11 fires nothing and plays nothing.
TEST_F(BattleRun, SurvivorAndHelicopterVolleyByType) {
    start();
    // The type 4 fan has four pellets, from 70 to 100 degrees, so it leans to the right, unlike
    // the captain's even fan of five.
    const std::vector<Volley> volleys = {
        {1, "sound/gun_1.mp3", "bullet_1.png", 5, {up(0, 50, 8)}},
        {2, "sound/sound_UZI_fire1.mp3", "bullet_1.png", 5, {up(-10, 50, 8), up(10, 50, 8)}},
        {3, "sound/sound_UZI_fire1.mp3", "bullet_3.png", 5, {up(0, 50, 8)}},
        {4,
         "sound/sound_shotgun_fire1.mp3",
         "bullet_4.png",
         3,
         {pellet(70), pellet(80), pellet(90), pellet(100)}},
        {5, "sound/sound_SCARH_fire1.mp3", "bullet_5.png", 5, {up(0, 50, 8)}},
        {11,
         "sound/sound_helicopter_fire.mp3",
         "bullet_5.png",
         6,
         {up(60, 50, 8), up(30, 50, 8), up(0, 50, 8), up(-30, 50, 8), up(-60, 50, 8)}},
        {0, nullptr, nullptr, 0, {}},
        {6, nullptr, nullptr, 0, {}},
        {10, nullptr, nullptr, 0, {}},
    };
    for (const Volley& v : volleys) {
        SCOPED_TRACE(v.type);
        clearBullets(*battle);
        // The half pixel shows that x is not cut to a whole number: the outer bullet of type 11
        // must start at 310.5.
        battle->addSurvivorBullet(250.5f, 300, v.type);
        expectVolley(*battle, v, 250.5f, 300);
    }
}

// The muzzle flash stands at the given point turned -90, above the bullets' layer, and removes itself
// after its 0.05 s scale.
TEST_F(BattleRun, MuzzleFlashRemovesItself) {
    start();
    battle->addFireSprite(123, 456, "fire_1.png");
    // Holds a reference, so the flash can still be asked for its parent after it has removed
    // itself.
    eng::RefPtr<eng::Sprite> flash;
    const auto& children = battle->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* sprite = dynamic_cast<eng::Sprite*>(children.at(i));
        if (sprite && sprite->getImageName() == "fire_1.png") flash = sprite;
    }
    ASSERT_NE(flash.get(), nullptr);
    EXPECT_EQ(flash->getPosition(), eng::Vec2(123, 456));
    EXPECT_FLOAT_EQ(flash->getRotation(), -90);
    EXPECT_EQ(flash->getLocalZOrder(), 100);
    // A tick is 0.025 s and an action's first step counts no time, so the 0.05 s are reached in
    // the third tick: 0, 0.025, 0.05.
    tick(2);
    EXPECT_NE(flash->getParent(), nullptr);
    tick();
    EXPECT_EQ(flash->getParent(), nullptr);
}
