#include "actors/SquadMember.h"

#include "actions/CallFuncN.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"
#include "scene/Sprite.h"

#include <nlohmann/json.hpp>

#include <utility>

void SquadMember::dumpSquadMember(nlohmann::json& out) const {
    dumpGun(out);
    out["fireRateFactor"] = fireRateFactor;
    out["isShellActive"] = isShellActive;
    out["shellDuration"] = shellDuration;
    out["speedUpDuration"] = speedUpDuration;
}

namespace {

// The one timer of both power-ups: `timing` runs on `sprite` for the power-up's length, then `onEnd` gets
// the sprite. Each power-up times itself with an action that leaves its sprite looking as it does.
void runTimer(eng::Sprite* sprite, eng::Action* timing, std::function<void(eng::Node*)> onEnd) {
    sprite->runAction(eng::Sequence::create({timing, eng::CallFuncN::create(std::move(onEnd))}));
}

} // namespace

void SquadMember::startShell(eng::Sprite* body, int seconds, bool logFrameNames, TimerEnd onEnd) {
    isShellActive = true;
    shellDuration = seconds;
    auto* shell = eng::Sprite::create("emptySprite.png");
    shell->setAnchorPoint({0.5f, 0.5f});
    eng::Size size = body->getContentSize();
    eng::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    shell->setPosition(centre);
    shell->setScale(2.0f);
    body->addChild(shell, 1);
    shell->runAction(
        makeLoopingClip("effect_109.plist", "effect_109.png", "effect_109_", 16, 0.05f, logFrameNames));
    // A move onto the place the shell already has.
    runTimer(shell, eng::MoveTo::create(static_cast<float>(seconds), centre), std::move(onEnd));
}

void SquadMember::endShell(eng::Node* shell) {
    isShellActive = false;
    shell->removeFromParent();
}

void SquadMember::startFasterFireRate(eng::Node* owner, int seconds, TimerEnd onEnd) {
    speedUpDuration = seconds;
    fireRateFactor = 0.5f;
    auto* timer = eng::Sprite::create("emptySprite.png");
    timer->setVisible(false);
    owner->addChild(timer, 0);
    // A fade of a sprite nobody sees.
    runTimer(timer, eng::FadeOut::create(static_cast<float>(seconds)), std::move(onEnd));
}

void SquadMember::endFasterFireRate(eng::Node* timer) {
    fireRateFactor = 1.0f;
    timer->removeFromParent();
}
