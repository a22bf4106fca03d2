/*
 * Carries a survivor through two separate setups: waiting on the ground at a world position, or
 * running with the squad with a portrait panel and life pips. The waiting setup copies the type's
 * run clip and gun figures from a table, and RunSurvival later plays that stored clip, so it
 * depends on that setup. The running setup takes its clip from its arguments and leaves the gun
 * fields alone. Power-ups go through the shared squad code and come back through this actor's own
 * end methods.
 */
#include "actors/SurvivorObject.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

namespace {

// What sets one type apart: its run clip, its gun (shots per magazine, then frames between shots
// and frames to reload) and its portrait.
struct SurvivorKind {
    const char* plist;
    const char* picture;
    const char* prefix;
    int magazine;
    int fireInterval;
    int reload;
    const char* portrait;
};

// Row 0 is type 1. At the normal rate type 5 spends 15 shots over 120 counted frames and then
// reloads for 60; type 3 spends 10 over 100 and reloads for 100.
constexpr SurvivorKind survivorKinds[5] = {
    {"survivor1_move.plist", "survivor1_move.png", "survivor1_move_", 3, 20, 60, "survivor_icon_1.png"},
    {"survivor2_move.plist", "survivor2_move.png", "survivor2_move_", 3, 20, 60, "survivor_icon_2.png"},
    {"survivor3_move.plist", "survivor3_move.png", "survivor3_move_", 10, 10, 100, "survivor_icon_3.png"},
    {"survivor4_move.plist", "survivor4_move.png", "survivor4_move_", 3, 30, 60, "survivor_icon_4.png"},
    {"survivor5_move.plist", "survivor5_move.png", "survivor5_move_", 15, 8, 60, "survivor_icon_5.png"},
};

// Type 3 gives row 2; a type outside 1 to 5 gives null, so callers must test the result.
const SurvivorKind* kindOf(int type) {
    return type >= 1 && type <= 5 ? &survivorKinds[type - 1] : nullptr;
}

} // namespace

SurvivorObject* SurvivorObject::create() {
    return eng::createNode<SurvivorObject>();
}

void SurvivorObject::initWaitSurvivor(float x, float y, const std::string& picture, int type, float) {
    survivorType = type;
    worldX = x;
    worldY = y;
    bodySprite = eng::Sprite::create(picture);
    bodySprite->setPosition(x, y);
    addChild(bodySprite, 0, "bodySprite");
    shadowSprite = eng::Sprite::create("shadow.png");
    shadowSprite->setPosition(20, 0);
    bodySprite->addChild(shadowSprite, -1, "shadowSprite");
    // An unknown type leaves the clip and gun fields as they were.
    if (const SurvivorKind* kind = kindOf(type)) {
        runPlist = kind->plist;
        runPicture = kind->picture;
        runPrefix = kind->prefix;
        runFrameCount = 6;
        runFrameDelay = 0.1f;
        magazineSize = kind->magazine;
        // The gun starts with a full magazine and no reload pending.
        bulletsLeft = kind->magazine;
        fireInterval = kind->fireInterval;
        reloadTime = kind->reload;
        reloadCountdown = 0;
    }
}

void SurvivorObject::initRunSurvivor(float x, float y, const std::string& atlas, const std::string& picture,
                                     const std::string& prefix, unsigned count, int type, float delay) {
    survivorType = type;
    panelSprite = eng::Sprite::create("role_icon_bg.png");
    panelSprite->setPosition(200, 300);
    addChild(panelSprite, 166, "panelSprite");
    eng::Size card = panelSprite->getContentSize();
    panelIcon = eng::Sprite::create("role_icon_1.png");
    // An unknown type keeps the first portrait.
    if (const SurvivorKind* kind = kindOf(type)) panelIcon->setTexture(kind->portrait);
    panelIcon->setPosition(card.width * 0.5f, card.height * 0.5f);
    panelSprite->addChild(panelIcon, 166, "panelIcon");
    lifeBarSprite = eng::Sprite::create("role_life_bg.png");
    lifeBarSprite->setPosition(card.width * 0.5f, card.height * 0.2f);
    panelSprite->addChild(lifeBarSprite, 166, "lifeBarSprite");
    // The icon, the bar and the pips are descendants of the panel, so this one scale shrinks them
    // all together.
    panelSprite->setScale(0.6f);

    // Segments are sized by the maxLife in force now (3 unless the caller set it earlier), so a survivor
    // whose maxLife is raised afterwards shows its extra segments past the bar's right end.
    eng::Size bar = lifeBarSprite->getContentSize();
    // A bar 90 wide with maxLife 3 gives steps of 30.
    float step = bar.width / static_cast<float>(maxLife);
    // Every entry of lifePips must be filled before the refresh below, which goes through the
    // whole array.
    for (size_t k = 0; k < lifePips.size(); ++k) {
        auto* pip = eng::Sprite::create("role_life_icon.png");
        float pipWidth = pip->getContentSize().width;
        // Stretches the pip to fill one step: a step of 30 and a picture 10 wide give scale 3. A
        // picture of zero width gets scale 0 instead of a division by zero.
        pip->setScaleX(pipWidth > 0 ? step / pipWidth : 0.0f);
        pip->setPosition(pipWidth / 2 + static_cast<float>(k) * step, bar.height / 2);
        lifeBarSprite->addChild(pip, 0, "lifePips[" + std::to_string(k) + "]");
        lifePips[k] = pip;
    }
    lifeSurvivorRefresh();
    panelSprite->setVisible(false);

    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->setPosition(x, y);
    addChild(bodySprite, 0, "bodySprite");
    shadowSprite = eng::Sprite::create("shadow.png");
    shadowSprite->setPosition(20, 0);
    bodySprite->addChild(shadowSprite, -1, "shadowSprite");
    bodySprite->runAction(makeLoopingClip(atlas, picture, prefix, count, delay));
}

// Switches a waiting survivor to its run clip. The stop comes first because an endless clip still
// running on the body would go on setting frames against the new one.
void SurvivorObject::RunSurvival() {
    state = 2;
    bodySprite->stopAllActions();
    bodySprite->runAction(makeLoopingClip(runPlist, runPicture, runPrefix,
                                          static_cast<unsigned>(runFrameCount), runFrameDelay));
}

// With life 3, pips 0, 1 and 2 show and the rest hide. A life outside 1 to 8 leaves the pips as
// they last were. The pips come from initRunSurvivor, so it must have created them.
void SurvivorObject::lifeSurvivorRefresh() {
    if (life < 1 || life > 8) return;
    for (size_t k = 0; k < lifePips.size(); ++k)
        lifePips[k]->setVisible(static_cast<int>(k) < life);
}

// Only records the target; the sprite does not move here.
void SurvivorObject::setItSholdBePosition(float x, float y) {
    targetX = x;
    targetY = y;
}

// Needs a body from one of the two setups, since the shimmer hangs under it. Unlike the captain's
// shell, this one logs its frame names.
void SurvivorObject::addSurvivorShell(int seconds) {
    startShell(bodySprite, seconds, true, [this](eng::Node* node) { removeSurvivorShell(node); });
}

void SurvivorObject::removeSurvivorShell(eng::Node* node) {
    endShell(node);
}

// While it runs, an interval of 8 frames counts as 4 and a reload of 60 as 30; the stored figures
// stay unchanged.
void SurvivorObject::SpeedUpSurvivorFireRate(int seconds) {
    startFasterFireRate(this, seconds, [this](eng::Node* node) { NormalRireRate(node); });
}

void SurvivorObject::NormalRireRate(eng::Node* node) {
    endFasterFireRate(node);
}

void SurvivorObject::dumpFields(nlohmann::json& out) const {
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["targetX"] = targetX;
    out["targetY"] = targetY;
    out["isRemovable"] = isRemovable;
    dumpSquadMember(out);
    out["survivorType"] = survivorType;
    out["maxLife"] = maxLife;
    out["life"] = life;
    out["state"] = state;
    out["fireCounter"] = fireCounter;
    out["runFrameCount"] = runFrameCount;
    out["runFrameDelay"] = runFrameDelay;
}
