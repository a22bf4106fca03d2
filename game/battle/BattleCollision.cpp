#include "actors/BoxObject.h"
#include "actors/Coin.h"
#include "actors/ToolObject.h"
#include "actors/ZombieObject.h"
#include "battle/BattleScene.h"
#include "rules/GameRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine's bounding box: lower-left corner and displayed size in the layer's space (every body is
// a child of an actor node that stands at the layer's origin).
eng::Rect boundingRect(const eng::Node* sprite) {
    return sprite->getBoundingBox();
}

// A made rectangle: the body's position (its centre) and fractions of its unscaled picture size.
eng::Rect madeRect(const eng::Node* sprite, float widthPart, float heightPart) {
    const eng::Size size = sprite->getContentSize();
    return {sprite->getPositionX(), sprite->getPositionY(), size.width * widthPart, size.height * heightPart};
}

// New life after a hit: the float difference truncated toward zero, so 3 - 2.5 leaves 0 and
// 3 - 0.5 leaves 2.
int lifeAfterHit(int life, float damage) {
    return static_cast<int>(std::trunc(static_cast<float>(life) - damage));
}

// A rectangle's edges with its origin taken as its centre, computed in double precision exactly as the
// overlap test computes them.
BattleScene::HitEdges edgesOf(const eng::Rect& r) {
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    return {x - w * 0.5, x + w * 0.5, y - h * 0.5, y + h * 0.5};
}

constexpr const char* kBodyHitSound = "sound/sound_bodyHit1.mp3";

} // namespace

bool BattleScene::isRectCollision(const eng::Rect& a, const eng::Rect& b) {
    return edgesOverlap(edgesOf(a), edgesOf(b));
}

void BattleScene::beginSquadBulletHits() {
    zombieEdges.clear();
    for (size_t i = 0; i < zombieList.size(); ++i)
        zombieEdges.push_back(
            edgesOf(madeRect(static_cast<ZombieObject*>(zombieList.at(i))->bodySprite, 1.0f, 0.5f)));
    boxEdges.clear();
    for (size_t i = 0; i < boxList.size(); ++i)
        boxEdges.push_back(edgesOf(madeRect(static_cast<BoxObject*>(boxList.at(i))->bodySprite, 0.6f, 0.5f)));
    zombieGrid.build(zombieEdges, visibleSize.width, visibleSize.height);
    boxGrid.build(boxEdges, visibleSize.width, visibleSize.height);
    isSquadBulletPassOpen = true;
}

void BattleScene::endSquadBulletHits() {
    isSquadBulletPassOpen = false;
}

void BattleScene::hitSquadBullet(BulletObject* bullet) {
    // A lone call (outside the frame loop's pass) takes the rectangles as they are now.
    const bool lone = !isSquadBulletPassOpen;
    if (lone) beginSquadBulletHits();
    eng::Sprite* shot = bullet->bulletSprite;
    const HitEdges shotEdges = edgesOf(boundingRect(shot));

    // A bullet hurts at most one zombie: the first living one in list order. Falling zombies (life
    // below 1) are passed over, so a kill is counted once. The grid names, in list order, every zombie
    // the bullet may overlap; the rest cannot.
    zombieGrid.candidates(shotEdges, hitCandidates);
    for (const uint32_t i : hitCandidates) {
        if (!edgesOverlap(shotEdges, zombieEdges[i])) continue;
        auto* zombie = static_cast<ZombieObject*>(zombieList.at(i));
        if (zombie->life < 1) continue;
        playEffect(kBodyHitSound);
        setHitAnimation(shot->getPositionX(), shot->getPositionY() + 10 * randomFraction(),
                        "soldier_hited.plist", "soldier_hited.png", "soldier_hited_", 13, false, false, 2.0f,
                        0.03f);
        bullet->isSpent = true;
        zombie->life = lifeAfterHit(zombie->life, bullet->damage);
        if (zombie->life < 1) {
            zombiesKilled += 1;
            zombie->FalldownZombie();
            playEffect("sound/zombie_falldown_1.mp3");
        }
        break;
    }

    // Every standing box the bullet overlaps takes its damage, even after a zombie hit in this frame.
    const float F = static_cast<float>(frameCounter);
    boxGrid.candidates(shotEdges, hitCandidates);
    for (const uint32_t i : hitCandidates) {
        if (!edgesOverlap(shotEdges, boxEdges[i])) continue;
        auto* box = static_cast<BoxObject*>(boxList.at(i));
        if (box->life < 1) continue;
        playEffect("sound/sound_armorHit1.mp3");
        setHitAnimation(shot->getPositionX(), shot->getPositionY() + 10 * randomFraction(),
                        "hitTank_explotion.plist", "hitTank_explotion.png", "hitTank_explotion_", 11, false,
                        false, 1.0f, 0.03f);
        bullet->isSpent = true;
        box->life = lifeAfterHit(box->life, bullet->damage);
        if (box->life >= 1) continue;
        box->AddBoxBroken();
        const eng::Vec2 at = box->bodySprite->getPosition();
        if (box->kind == 1) {
            setHitAnimation(at.x, at.y, "box_explot.plist", "box_explot.png", "box_explot_", 9, false, false,
                            1.0f, 0.02f);
            playEffect("sound/explosionbox.mp3");
        } else if (box->kind == 2) {
            setHitAnimation(at.x, at.y, "hitTank_explotion1.plist", "hitTank_explotion1.png",
                            "hitTank_explotion1_", 21, false, false, 1.5f, 0.02f);
            playEffect("sound/explosionoilbox.mp3");
        }
        // A coin and a star drop where it stood, at its world position.
        addCoinObject(at.x, at.y + F, 1);
    }
    if (lone) endSquadBulletHits();
}

void BattleScene::beginEnemyBulletHits() {
    captainRect = boundingRect(myHero->bodySprite);
    memberRects.clear();
    for (size_t i = 0; i < squadList.size(); ++i)
        memberRects.push_back(boundingRect(squadList.at(i)->bodySprite));
    isEnemyBulletPassOpen = true;
}

void BattleScene::endEnemyBulletHits() {
    isEnemyBulletPassOpen = false;
}

void BattleScene::hitEnemyBullet(BulletObject* projectile) {
    // A lone call (outside the frame loop's pass) takes the rectangles as they are now.
    const bool lone = !isEnemyBulletPassOpen || memberRects.size() != squadList.size();
    if (lone) beginEnemyBulletHits();
    hitCaptainOrSquad(projectile);
    if (lone) endEnemyBulletHits();
}

void BattleScene::hitCaptainOrSquad(BulletObject* projectile) {
    eng::Sprite* shot = projectile->bulletSprite;
    const eng::Rect shotRect = boundingRect(shot);
    auto showHit = [&] {
        playEffect(kBodyHitSound);
        setHitAnimation(shot->getPositionX(), shot->getPositionY() + 10 * randomFraction(),
                        "soldier_hited.plist", "soldier_hited.png", "soldier_hited_", 13, false, false, 2.0f,
                        0.03f);
        projectile->isSpent = true;
    };

    // Below life 1 the captain is no longer tested, so his life never goes below 0 and the run ends
    // exactly once, on the hit that brings him to 0.
    if (myHero->life >= 1 && isRectCollision(shotRect, captainRect)) {
        showHit();
        // Under the shell the hit is spent but costs nothing, and the life bar stays as it is.
        if (!myHero->isShellActive) {
            myHero->life = lifeAfterHit(myHero->life, projectile->damage);
            playEffect("sound/herohited.mp3");
            lifeRefresh();
        }
        return;
    }

    for (size_t i = 0; i < squadList.size(); ++i) {
        SurvivorObject* member = squadList.at(i);
        if (member->state != 2 || member->life <= 0) continue;
        if (!isRectCollision(shotRect, memberRects[i])) continue;
        showHit();
        if (!member->isShellActive) {
            member->life = lifeAfterHit(member->life, projectile->damage);
            member->lifeSurvivorRefresh();
            if (member->life < 1) {
                // The squad pass takes it out of the battle.
                member->isRemovable = true;
                playEffect("sound/manhited.mp3");
            }
        }
        return;
    }
}

void BattleScene::joinSurvivor(SurvivorObject* survivor) {
    if (survivor->state != 1) return;
    if (!isRectCollision(boundingRect(survivor->bodySprite), boundingRect(myHero->bodySprite))) return;
    const int members = static_cast<int>(squadList.size());
    if (members < 8) {
        playEffect("sound/changesquade.mp3");
        survivorsGathered += 1;
        // The count before this join: a squad grown from 0 to 3 records 2.
        if (largestSquad < members) largestSquad = members;
        survivor->RunSurvival();
        // It stays in survivorList too; its index here is its formation place.
        squadList.pushBack(survivor);
        return;
    }
    // A full squad: the survivor runs straight up off the screen and is removed above H + 500.
    survivor->RunSurvival();
    survivor->setItSholdBePosition(survivor->bodySprite->getPositionX(), visibleSize.height + 600);
}

void BattleScene::collectCoin(Coin* coin) {
    if (!isRectCollision(boundingRect(coin->bodySprite), boundingRect(myHero->bodySprite))) return;
    coin->isCollected = true;
    addCoinAndStarLabel(coin->bodySprite->getPositionX(), coin->bodySprite->getPositionY(), coin->kind);
}

bool BattleScene::collectTool(ToolObject* tool) {
    if (!isRectCollision(boundingRect(tool->bodySprite), boundingRect(myHero->bodySprite))) return false;
    tool->isCollected = true;
    return true;
}
