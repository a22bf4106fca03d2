/*
 * Runs a zombie's walk, attack and fall as clips on one body sprite, where the end of each
 * one-shot clip calls the next step. An attack leads back to walking; a fall leads to a blink and
 * then to the removable flag. The isBusy flag keeps walk and attack requests from cutting into a
 * one-shot clip, while a fall ignores it. Clips and life come from a table by kind, so the kind
 * must be set before any of these steps.
 */
#include "actors/ZombieObject.h"

#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/Blink.h"
#include "actions/CallFunc.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"
#include "rules/GameRandom.h"

#include <nlohmann/json.hpp>

namespace {

// One row of the per-kind table: starting life, then atlas, picture, frame prefix and frame count
// for the fall, the attack and the walk.
struct ZombieKind {
    int life;
    const char* falldownPlist;
    const char* falldownPicture;
    const char* falldownPrefix;
    int falldownFrames;
    const char* attackPlist;
    const char* attackPicture;
    const char* attackPrefix;
    int attackFrames;
    const char* walkPlist;
    const char* walkPicture;
    const char* walkPrefix;
    int walkFrames;
};

// Row order is the kind minus one. Kinds 2 and 3 keep all three clips in one atlas, so there only
// the prefix tells the clips apart.
constexpr ZombieKind zombieKinds[3] = {
    {25, "zombie1_falldown.plist", "zombie1_falldown.png", "zombie1_falldown_", 8, "zombie1_attack.plist",
     "zombie1_attack.png", "zombie1_attack_", 18, "zombie1_move.plist", "zombie1_move.png", "zombie1_move_",
     32},
    {50, "zombie2.plist", "zombie2.png", "zombie2_falldown_", 6, "zombie2.plist", "zombie2.png",
     "zombie2_attack_", 18, "zombie2.plist", "zombie2.png", "zombie2_move_", 35},
    {100, "zombie3.plist", "zombie3.png", "zombie3_falldown_", 16, "zombie3.plist", "zombie3.png",
     "zombie3_attack_", 23, "zombie3.plist", "zombie3.png", "zombie3_move_", 37},
};

constexpr float zombieClipDelay = 0.05f;

// A plain cast would turn -1 into a huge unsigned count; negative counts become 0 instead.
unsigned frameCount(int count) {
    return count > 0 ? static_cast<unsigned>(count) : 0u;
}

} // namespace

ZombieObject* ZombieObject::create() {
    return eng::createNode<ZombieObject>();
}

void ZombieObject::initRunZombie(float x, float y, const std::string& atlas, const std::string& picture,
                                 const std::string& prefix, unsigned count, int kind, float delay) {
    // The fraction is scaled and cut to a whole number, so 0.25 gives 25; this replaces the
    // default of 1.
    attackCounter = static_cast<int>(100.0f * randomFraction());
    zombieType = kind;
    state = 1;
    // Sets the kind's own clips for later use; the clip started at the end of this method comes
    // from the arguments instead.
    initZombiePlist(kind);
    worldX = x;
    worldY = y;

    float scale = 1.0f;
    if (kind == 2) scale = 1.3f;
    if (kind == 3) scale = 1.5f;

    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->setPosition(x, y);
    bodySprite->setAnchorPoint({0.5f, 0.5f});
    bodySprite->setScale(scale);
    addChild(bodySprite, 0, "bodySprite");

    shadowSprite = eng::Sprite::create("shadow.png");
    // The shadow is not a child of the body, so it gets its own place and scale here, and code
    // that moves the body must move it as well.
    shadowSprite->setPosition(x, y + 20);
    shadowSprite->setAnchorPoint({0.5f, 0.5f});
    shadowSprite->setScale(scale);
    addChild(shadowSprite, -1, "shadowSprite");

    // A clip without frames has nothing to show; the body keeps its picture.
    if (count > 0) bodySprite->runAction(makeLoopingClip(atlas, picture, prefix, count, delay));
}

// Kind 2 reads row 1 and gets life 50. Calling this again on a living zombie puts its life back to
// the full value.
void ZombieObject::initZombiePlist(int kind) {
    if (kind < 1 || kind > 3) return;
    const ZombieKind& k = zombieKinds[kind - 1];
    life = k.life;
    falldownPlist = k.falldownPlist;
    falldownPicture = k.falldownPicture;
    falldownPrefix = k.falldownPrefix;
    falldownFrameCount = k.falldownFrames;
    falldownFrameDelay = zombieClipDelay;
    attackPlist = k.attackPlist;
    attackPicture = k.attackPicture;
    attackPrefix = k.attackPrefix;
    attackFrameCount = k.attackFrames;
    attackFrameDelay = zombieClipDelay;
    walkPlist = k.walkPlist;
    walkPicture = k.walkPicture;
    walkPrefix = k.walkPrefix;
    walkFrameCount = k.walkFrames;
    walkFrameDelay = zombieClipDelay;
}

void ZombieObject::AttackZombie() {
    if (isBusy) return;
    // The walk clip never ends by itself and would go on setting frames during the attack.
    bodySprite->stopAllActions();
    state = 3;
    eng::Animation* clip = makeClipAnimation(attackPlist, attackPicture, attackPrefix,
                                             frameCount(attackFrameCount), attackFrameDelay);
    // The throw comes when the third frame shows; a clip shorter than that never throws.
    const auto& frames = clip->getFrames();
    // For kind 1 the clip lasts 18 x 0.05 = 0.9 s, and index 2 shows from 0.10 s to 0.15 s.
    shotFrame = frames.size() >= 3 ? frames[2] : nullptr;
    bodySprite->runAction(
        eng::Sequence::create({eng::Animate::create(clip), eng::CallFunc::create([this] { AttackEnd(); })}));
    isBusy = true;
}

void ZombieObject::AttackEnd() {
    // Must be cleared before WalkZombie, which returns at once while it is set and would leave the
    // body on its last attack frame.
    isBusy = false;
    hasShot = false;
    WalkZombie();
}

void ZombieObject::WalkZombie() {
    if (isBusy) return;
    bodySprite->stopAllActions();
    state = 1;
    // Without walk frames the body stands still on its current picture, though the state already
    // says walking.
    if (walkFrameCount < 1) return;
    bodySprite->runAction(
        makeLoopingClip(walkPlist, walkPicture, walkPrefix, frameCount(walkFrameCount), walkFrameDelay));
}

void ZombieObject::FalldownZombie() {
    // Also drops an attack's pending AttackEnd, so a falling zombie cannot be sent back to
    // walking. A repeated call restarts the clip and with it the wait until removal.
    bodySprite->stopAllActions();
    state = 2;
    eng::Animation* clip = makeClipAnimation(falldownPlist, falldownPicture, falldownPrefix,
                                             frameCount(falldownFrameCount), falldownFrameDelay);
    bodySprite->runAction(eng::Sequence::create(
        {eng::Animate::create(clip), eng::CallFunc::create([this] { FallDownEnd(); })}));
    // Nothing clears this after a fall, which keeps AttackZombie and WalkZombie from acting again.
    isBusy = true;
}

void ZombieObject::FallDownEnd() {
    // Kind 3 falls for 16 x 0.05 = 0.8 s and blinks for 1.0 s, so it becomes removable after about
    // 1.8 s.
    bodySprite->runAction(eng::Sequence::create(
        {eng::Blink::create(1.0f, 20), eng::CallFunc::create([this] { ZombieRemove(); })}));
}

void ZombieObject::ZombieRemove() {
    // Only raises the flag, because this runs inside an action of the zombie's own body; the owner
    // takes the node away later.
    isRemovable = true;
}

bool ZombieObject::showsShotFrame() const {
    // Compares the frame objects themselves. The first test matters when the attack has no third
    // frame: two null frames would otherwise count as a match. The answer can stay true over
    // several calls while that frame shows.
    return shotFrame && bodySprite && bodySprite->getSpriteFrame() == shotFrame;
}

void ZombieObject::dumpFields(nlohmann::json& out) const {
    out["zombieType"] = zombieType;
    out["life"] = life;
    out["state"] = state;
    out["attackCounter"] = attackCounter;
    out["isBusy"] = isBusy;
    out["hasShot"] = hasShot;
    out["isRemovable"] = isRemovable;
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["walkPrefix"] = walkPrefix;
}
