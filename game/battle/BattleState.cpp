/*
 * Writes the live battle out as JSON without changing it. dumpBattleState finds the battle layer
 * in the running scene and dumpBattle fills in its counters, the captain and one array per actor
 * list. The helper templates combine the fields an actor reports about itself with the position of
 * its sprite.
 */
#include "battle/BattleScene.h"
#include "director/Director.h"

#include <nlohmann/json.hpp>

namespace {

// An actor's own fields plus the position of the sprite that stands for it on the layer.
template <class T> nlohmann::json actorEntry(const T& actor, const eng::Node* sprite) {
    // The position is written after dumpFields, so x and y here replace any the actor wrote under
    // those names. A missing sprite gives 0, 0.
    nlohmann::json entry = nlohmann::json::object();
    actor.dumpFields(entry);
    entry["x"] = sprite ? sprite->getPositionX() : 0.0f;
    entry["y"] = sprite ? sprite->getPositionY() : 0.0f;
    return entry;
}

// bodyOf chooses the sprite whose position is reported, since effects keep theirs under another
// name. Entries follow list order, and an empty list gives an empty array, not null.
template <class T, class BodyOf> nlohmann::json listEntries(const eng::RefVector<T>& list, BodyOf bodyOf) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : list)
        out.push_back(actorEntry(*item, bodyOf(*item)));
    return out;
}

nlohmann::json bulletEntries(const eng::RefVector<BulletObject>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& bullet : list) {
        // Bullets also report rotation and picture; without a sprite these become 0 and an empty
        // string, so the keys are present either way.
        nlohmann::json entry = actorEntry(*bullet, bullet->bulletSprite);
        entry["rotation"] = bullet->bulletSprite ? bullet->bulletSprite->getRotation() : 0.0f;
        entry["image"] = bullet->bulletSprite ? bullet->bulletSprite->getImageName() : std::string();
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

void BattleScene::dumpBattle(nlohmann::json& out) const {
    // Stored as a two-element array, width first.
    out["visibleSize"] = {visibleSize.width, visibleSize.height};
    out["isPaused"] = isPaused;
    dumpPauseEnd(out);
    out["speedBoostCountdown"] = speedBoostCountdown;
    out["shellToolDuration"] = shellToolDuration;
    out["speedUpToolDuration"] = speedUpToolDuration;
    out["squadFormation"] = squadFormation;
    out["touchTargetX"] = touchTargetX;
    out["touchTargetY"] = touchTargetY;
    out["weaponType"] = weaponType;
    out["frameCounter"] = frameCounter;
    out["heroFireCounter"] = heroFireCounter;
    out["savedWeaponType"] = savedWeaponType;
    out["savedFireInterval"] = savedFireInterval;
    out["savedMagazineSize"] = savedMagazineSize;
    out["heroBaseSpeed"] = heroBaseSpeed;
    out["heroSpeed"] = heroSpeed;
    out["activeToolKind"] = activeToolKind;
    out["fallenZombieCount"] = fallenZombieCount;
    out["coinsCollected"] = coinsCollected;
    out["starsCollected"] = starsCollected;
    out["runDistance"] = runDistance;
    out["zombiesKilled"] = zombiesKilled;
    out["survivorsGathered"] = survivorsGathered;
    out["largestSquad"] = largestSquad;
    out["coinValue"] = coinValue;
    out["isSpecialSkillReady"] = isSpecialSkillReady;
    out["isSoundOn"] = isSoundOn;

    // The global captain may be null or belong to another layer. The hero key is then left out, so
    // readers must not assume it exists.
    if (myHero && myHero->getParent() == this) out["hero"] = actorEntry(*myHero, myHero->bodySprite);

    // The stated return type lets one lambda serve actors of different classes, turning each
    // sprite pointer into a plain node pointer.
    auto body = [](const auto& actor) -> const eng::Node* { return actor.bodySprite; };
    out["bgList"] = listEntries(bgList, body);
    out["zombieList"] = listEntries(zombieList, body);
    out["squadList"] = listEntries(squadList, body);
    out["survivorList"] = listEntries(survivorList, body);
    out["bulletList"] = bulletEntries(bulletList);
    out["enemyBulletList"] = bulletEntries(enemyBulletList);
    out["effectList"] = listEntries(
        effectList, [](const EffectObject& effect) -> const eng::Node* { return effect.effectSprite; });
    out["boxList"] = listEntries(boxList, body);
    out["coinList"] = listEntries(coinList, body);
    out["toolList"] = listEntries(toolList, body);
    out["helicopterList"] = listEntries(helicopterList, body);
}

void dumpBattleState(nlohmann::json& state) {
    // During a transition the Director's running scene is already the incoming one.
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    const auto& children = scene->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        // The scene may hold children of other types, so each is tested and the first battle layer
        // is used. The battle key is created only here, so without a battle the state is left
        // untouched.
        if (auto* battle = dynamic_cast<const BattleScene*>(children.at(i))) {
            battle->dumpBattle(state["battle"]);
            return;
        }
    }
}
