/*
 * Times power-ups with actions on extra child sprites: a sequence spends the given seconds on an
 * action with no visible effect, then CallFuncN passes the sprite to onEnd. The shimmer loops
 * without end, so it is onEnd that has to remove the shell.
 */
#include "actors/ActorTimers.h"

#include "actions/CallFuncN.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"
#include "scene/Sprite.h"

#include <utility>

void startShellTimer(eng::Sprite* body, int seconds, bool logFrameNames,
                     std::function<void(eng::Node*)> onEnd) {
    auto* shell = eng::Sprite::create("emptySprite.png");
    shell->setAnchorPoint({0.5f, 0.5f});
    // Child positions count from the body's lower left corner, so half the size is the middle: 80
    // x 100 gives (40, 50).
    eng::Size size = body->getContentSize();
    eng::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    shell->setPosition(centre);
    shell->setScale(2.0f);
    body->addChild(shell, 1);
    shell->runAction(
        makeLoopingClip("effect_109.plist", "effect_109.png", "effect_109_", 16, 0.05f, logFrameNames));
    shell->runAction(eng::Sequence::create({eng::MoveTo::create(static_cast<float>(seconds), centre),
                                            eng::CallFuncN::create(std::move(onEnd))}));
}

void startHiddenTimer(eng::Node* owner, int seconds, std::function<void(eng::Node*)> onEnd) {
    auto* timer = eng::Sprite::create("emptySprite.png");
    timer->setVisible(false);
    owner->addChild(timer, 0);
    timer->runAction(eng::Sequence::create(
        {eng::FadeOut::create(static_cast<float>(seconds)), eng::CallFuncN::create(std::move(onEnd))}));
}
