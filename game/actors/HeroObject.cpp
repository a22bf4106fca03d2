/*
 * Builds the captain's running body and passes his two timed power-ups to the code he shares with
 * the survivors. Each start hands over a callback into this actor's own end method, which switches
 * the power-up off and removes the timer's sprite.
 */
#include "actors/HeroObject.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

HeroObject* HeroObject::create() {
    return eng::createNode<HeroObject>();
}

void HeroObject::initRunHero(float x, float y, const std::string& atlas, const std::string& picture,
                             const std::string& prefix, unsigned count, int type, float delay) {
    heroType = type;
    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->setPosition(x, y);
    addChild(bodySprite, 0, "bodySprite");
    shadowSprite = eng::Sprite::create("shadow.png");
    shadowSprite->setPosition(20, 0);
    // As a child of the body the shadow follows it, and order -1 draws it behind.
    bodySprite->addChild(shadowSprite, -1, "shadowSprite");
    bodySprite->runAction(makeLoopingClip(atlas, picture, prefix, count, delay));
}

void HeroObject::addShellHero(int seconds) {
    // The shimmer is attached to bodySprite, so initRunHero must have run before.
    startShell(bodySprite, seconds, false, [this](eng::Node* node) { removeShellSprite(node); });
}

void HeroObject::removeShellSprite(eng::Node* node) {
    endShell(node);
}

void HeroObject::SpeedUpFireRate(int seconds) {
    startFasterFireRate(this, seconds, [this](eng::Node* node) { NormalFireRate(node); });
}

void HeroObject::NormalFireRate(eng::Node* node) {
    endFasterFireRate(node);
}

void HeroObject::dumpFields(nlohmann::json& out) const {
    dumpSquadMember(out);
    out["heroType"] = heroType;
    out["life"] = life;
    out["maxLife"] = maxLife;
}
