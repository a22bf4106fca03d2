/*
 * Runs the air strike: addSpecialSkill_1 sends two plane shadows up the screen, starts the
 * 60-second recharge and drops ten bombs at once. Each bomb plays its fall as a timed action whose
 * end calls BoomLandExplote, and that is where the damage is done. The fall itself is only a
 * picture, since a landing goes through the whole zombieList. Positions here are screen positions;
 * setHitAnimation adds the scroll itself.
 */
#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/CallFunc.h"
#include "actions/CallFuncN.h"
#include "actions/MoveTo.h"
#include "actions/ProgressFromTo.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actors/FrameClip.h"
#include "battle/BattleScene.h"
#include "rules/GameRandom.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

void BattleScene::addSpecialSkill_1() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    playEffect("sound/airplanejet.mp3");
    isSpecialSkillReady = false;

    // Both shadows cover H + 300 px in one second, so they are gone before the bombs land.
    for (float fraction : {0.3f, 0.6f}) {
        auto* shadow = eng::Sprite::create("plane_shadow.png");
        shadow->setPosition(fraction * W, -200);
        addChild(shadow, BattleZ::BombShadow);
        shadow->runAction(eng::Sequence::create(
            {eng::MoveTo::create(1.0f, {fraction * W, H + 100}),
             eng::CallFuncN::create([this](eng::Node* node) { removeFromPar(node); })}));
    }

    specialSkillTimer->setVisible(true);
    specialSkillTimer->setPercentage(100);
    specialSkillTimer->runAction(
        eng::Sequence::create({eng::ProgressFromTo::create(60.0f, 100, 0),
                               eng::CallFunc::create([this] { SpecialSkillReady(); })}));

    // Five rows in two columns, at the same x values as the shadows. A zombie that stays in the
    // list takes the damage ten times, once per landing.
    for (float row : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
        addPlaneBoom(0.3f * W, row * H);
        addPlaneBoom(0.6f * W, row * H);
    }
}

void BattleScene::addPlaneBoom(float x, float y) {
    playEffect("sound/fallingbomb.mp3");
    auto* bomb = eng::Sprite::create("emptySprite.png");
    bomb->setPosition(x, y);
    addChild(bomb, BattleZ::Bomb);

    // Seven frames at 0.1 s, three times: the bomb lands 2.1 s after it is dropped.
    eng::Animation* fall = makeClipAnimation("plane1_boom.plist", "plane1_boom.png", "plan1_boom_", 7, 0.1f);
    auto* clip = eng::Animation::createWithSpriteFrames(fall->getFrames(), 0.1f, 3);
    bomb->runAction(
        eng::Sequence::create({eng::Animate::create(clip),
                               eng::CallFuncN::create([this](eng::Node* node) { BoomLandExplote(node); })}));
    // Runs beside the clip, so its length has to match 7 * 0.1 * 3 = 2.1 s; a longer one would be
    // cut off when the landing removes the bomb.
    bomb->runAction(eng::ScaleTo::create(2.1f, 0.3f));

    // The shadow starts off to the lower left and closes in under the bomb as it lands.
    const eng::Size size = bomb->getContentSize();
    auto* shadow = eng::Sprite::create("plan1_boom_shadow.png");
    // Relative to the bomb, its parent. It takes on the bomb's scale too, so at landing it shows
    // at 0.3 * 0.3 = 0.09 of its picture size.
    shadow->setPosition(-100, -50);
    bomb->addChild(shadow, -1, "shadowSprite");
    shadow->runAction(eng::ScaleTo::create(2.1f, 0.3f));
    shadow->runAction(eng::MoveTo::create(2.1f, {size.width * 0.5f, size.height * 0.5f}));
}

void BattleScene::BoomLandExplote(eng::Node* bomb) {
    playEffect("sound/explosionairatrike.mp3");
    setHitAnimation(bomb->getPositionX(), bomb->getPositionY() + 10 * randomFraction(),
                    "hitTank_explotion1.plist", "hitTank_explotion1.png", "hitTank_explotion1_", 21, false,
                    false, 1.5f, 0.02f);
    bomb->removeFromParent();
    // Read at the landing, not at the drop.
    const int damage = upgrades::kBombDamage.at(DateSave::hero_skill_state, 30);
    // Every zombie in the list is hit, wherever the bomb fell, also those off screen or already falling.
    for (size_t i = 0; i < zombieList.size(); ++i) {
        ZombieObject* z = zombieList.at(i);
        z->life = z->life - damage;
        if (z->life < 1) {
            z->FalldownZombie();
            playEffect("sound/zombie_falldown_1.mp3");
        }
    }
}

void BattleScene::removeFromPar(eng::Node* node) {
    node->removeFromParent();
}
