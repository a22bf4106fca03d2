#include "actors/HeroObject.h"

#include "actions/CallFuncN.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

HeroObject* HeroObject::create() {
    return createActor<HeroObject>();
}

void HeroObject::initRunHero(float x, float y, const std::string& atlas, const std::string& picture,
                             const std::string& prefix, unsigned count, int type, float delay) {
    heroType = type;
    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->setPosition(x, y);
    addChild(bodySprite, 0, "bodySprite");
    shadowSprite = eng::Sprite::create("shadow.png");
    shadowSprite->setPosition(20, 0);
    bodySprite->addChild(shadowSprite, -1, "shadowSprite");
    bodySprite->runAction(makeLoopingClip(atlas, picture, prefix, count, delay));
}

void HeroObject::addShellHero(int seconds) {
    isShellActive = true;
    shellDuration = seconds;
    auto* shell = eng::Sprite::create("emptySprite.png");
    shell->setAnchorPoint({0.5f, 0.5f});
    // The shell sits on the centre of whatever frame the body shows now; later frames do not move it.
    eng::Size size = bodySprite->getContentSize();
    eng::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    shell->setPosition(centre);
    shell->setScale(2.0f);
    bodySprite->addChild(shell, 1);
    shell->runAction(makeLoopingClip("effect_109.plist", "effect_109.png", "effect_109_", 16, 0.05f));
    eng::Size now = bodySprite->getContentSize();
    shell->runAction(eng::Sequence::create(
        {eng::MoveTo::create(static_cast<float>(shellDuration), {now.width * 0.5f, now.height * 0.5f}),
         eng::CallFuncN::create([this](eng::Node* node) { removeShellSprite(node); })}));
}

void HeroObject::removeShellSprite(eng::Node* node) {
    isShellActive = false;
    node->removeFromParent();
}

void HeroObject::SpeedUpFireRate(int seconds) {
    speedUpDuration = seconds;
    fireRateFactor = 0.5f;
    auto* timer = eng::Sprite::create("emptySprite.png");
    timer->setVisible(false);
    addChild(timer, 0);
    timer->runAction(
        eng::Sequence::create({eng::FadeOut::create(static_cast<float>(speedUpDuration)),
                               eng::CallFuncN::create([this](eng::Node* node) { NormalFireRate(node); })}));
}

void HeroObject::NormalFireRate(eng::Node* node) {
    fireRateFactor = 1.0f;
    node->removeFromParent();
}

void HeroObject::dumpFields(nlohmann::json& out) const {
    out["isShellActive"] = isShellActive;
    out["shellDuration"] = shellDuration;
    out["heroType"] = heroType;
    out["life"] = life;
    out["maxLife"] = maxLife;
    out["magazineSize"] = magazineSize;
    out["bulletsLeft"] = bulletsLeft;
    out["fireInterval"] = fireInterval;
    out["reloadTime"] = reloadTime;
    out["reloadCountdown"] = reloadCountdown;
    out["fireRateFactor"] = fireRateFactor;
    out["speedUpDuration"] = speedUpDuration;
}
