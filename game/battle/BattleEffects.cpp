/*
 * Puts short-lived pictures on the battlefield: hit effects, dropped coins and stars, and the
 * rising "+n" icons. Effects and drops are stored at world heights in effectList and coinList,
 * where the frame loop scrolls and removes them. The score icons are in no list: they keep to
 * screen positions, run on their own actions and are taken off the layer when these end.
 */
#include "actions/Animate.h"
#include "actions/CallFunc.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"
#include "battle/BattleScene.h"

#include <cstdio>

void BattleScene::setHitAnimation(float x, float y, const std::string& atlas, const std::string& picture,
                                  const std::string& prefix, int frameCount, bool loop, bool flipX,
                                  float scale, float delay) {
    const float F = static_cast<float>(frameCounter);
    auto* effect = EffectObject::create();
    // Callers give a screen y; adding F makes it a world y, which scrollEffects turns back with
    // worldY - F. An effect at y 300 in frame 1000 is stored at 1300 and stands at 250 fifty
    // frames later, moving down with the ground.
    effect->initEffectObjectFirst(x, y + F, "emptySprite.png", 0, F);
    addChild(effect, BattleZ::Squad);
    effectList.pushBack(effect);
    eng::Sprite* sprite = effect->effectSprite;
    sprite->stopAllActions();
    sprite->setFlippedX(flipX);
    sprite->setScale(scale);
    eng::Animation* clip = makeClipAnimation(atlas, picture, prefix,
                                             frameCount > 0 ? static_cast<unsigned>(frameCount) : 0u, delay);
    // A looped clip gets no finishing callback, so removeEffectObjectSprite is not called for its
    // effect.
    if (loop) {
        sprite->runAction(eng::RepeatForever::create(eng::Animate::create(clip)));
        return;
    }
    sprite->runAction(eng::Sequence::create(
        {eng::Animate::create(clip), eng::CallFuncN::create([this, effect](eng::Node* node) {
             removeEffectObjectSprite(node, effect);
         })}));
}

void BattleScene::removeEffectObjectSprite(eng::Node*, EffectObject* effect) {
    // The frame loop takes the finished effect out of the list and the layer.
    effect->isFinished = true;
}

void BattleScene::addCoinObject(float x, float y, int flag) {
    // Unlike in setHitAnimation, y is already a world height here: callers add the frame counter
    // first.
    if (flag != 1) return;
    auto* coin = Coin::create();
    coin->initCoin(x - 20, y, x - 20, y, "gold.plist", "gold.png", "gold_", 12, 1, true, 0.5f);
    addChild(coin, BattleZ::Drop);
    coinList.pushBack(coin);
    auto* star = Coin::create();
    star->initCoin(x + 20, y, x + 20, y, "star.plist", "star.png", "star_", 6, 2, true, 1.0f);
    addChild(star, BattleZ::Drop);
    coinList.pushBack(star);
}

void BattleScene::addCoinAndStarLabel(float x, float y, int kind) {
    if (kind != 1 && kind != 2) return;
    const bool isCoin = kind == 1;
    playEffect(isCoin ? "sound/soundcollectingcoins.mp3" : "sound/soundcollectingexp.mp3");
    const float iconX = isCoin ? x - 20 : x;
    auto* icon = eng::Sprite::create(isCoin ? "coin_icon.png" : "star_icon.png");
    icon->setPosition(iconX, y);
    // The "+n" text is the icon's child and fades with it.
    icon->setCascadeOpacityEnabled(true);
    addChild(icon, BattleZ::ScoreIcon);
    // Rise and fade both last 2 s, so the icon is removed just as it becomes invisible.
    icon->runAction(
        eng::Sequence::create({eng::MoveTo::create(2.0f, eng::Vec2(iconX, y + 0.1f * visibleSize.height)),
                               eng::CallFuncN::create([this](eng::Node* node) { coinAddToLabel(node); })}));
    icon->runAction(eng::FadeOut::create(2.0f));

    char text[32];
    std::snprintf(text, sizeof text, "+%d", coinValue);
    auto* gain = eng::Label::createWithTTF(text, "font/font.ttf", 16);
    gain->setAnchorPoint(eng::Vec2(0, 0.5f));
    gain->setTextColor(isCoin ? eng::Color4B{253, 180, 5, 255} : eng::Color4B{2, 231, 231, 255});
    gain->setPosition(20, 0);
    icon->addChild(gain, 1201);

    // The total goes up at once, not when the icon ends its rise. Stars grow by coinValue as well.
    int& count = isCoin ? coinsCollected : starsCollected;
    count += coinValue;
    std::snprintf(text, sizeof text, "%d", count);
    (isCoin ? coinCountLabel : starCountLabel)->setString(text);
}

void BattleScene::coinAddToLabel(eng::Node* icon) {
    icon->removeFromParent();
}
