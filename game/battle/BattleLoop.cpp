/*
 * Advances the battle by one frame: update raises frameCounter, spawns, lets the captain fire,
 * runs one pass per list and steers the captain last. The counter is also the scroll distance in
 * pixels. Things on the ground keep a world height and are drawn at worldY minus the counter,
 * while bullets, helicopters and walking people move in screen coordinates. Passes hand work to
 * each other through flags such as isSpent and isRemovable, so their order decides whether a
 * change shows in this frame or the next.
 */
#include "battle/BattleScene.h"

#include <cmath>
#include <cstdlib>

// Moves body by step toward the target and puts an axis exactly on it once it is less than snap px
// away. Keep snap at least as large as step: an axis still outside snap then can't overshoot, and
// the walker doesn't tremble around its target.
void walkToward(eng::Node* body, float tx, float ty, float step, int snap) {
    float x = body->getPositionX();
    float y = body->getPositionY();
    float dx = tx - x;
    float dist = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + (y - ty) * (y - ty))));
    bool snapX = std::abs(static_cast<int>(x - tx)) < snap;
    bool snapY = std::abs(static_cast<int>(y - ty)) < snap;
    // On the target both axes snap; the angle of a zero distance is never computed.
    float angle = 0;
    if (!(snapX && snapY) && dist > 0) {
        // acos gives 0 to pi, which covers only targets level or above; a lower one needs the
        // minus sign. For a target 30 px right and 40 px down, dist is 50, the angle about -53
        // degrees, and a step of 5 moves the body by (3, -4).
        angle = static_cast<float>(std::acos(static_cast<double>(dx / dist)));
        if (ty < y) angle = -angle;
    }
    x = snapX ? tx : x + static_cast<float>(std::cos(static_cast<double>(angle)) * static_cast<double>(step));
    y = snapY ? ty : y + static_cast<float>(std::sin(static_cast<double>(angle)) * static_cast<double>(step));
    body->setPosition(x, y);
}

void clampToLane(eng::Node* body, float width) {
    if (body->getPositionX() <= kLaneMargin) body->setPositionX(kLaneMargin);
    if (body->getPositionX() >= width - kLaneMargin) body->setPositionX(width - kLaneMargin);
}

// The time argument is ignored: speeds are px per frame, so the battle slows down when the frame
// rate drops.
void BattleScene::update(float) {
    if (speedBoostCountdown > 0) {
        speedBoostCountdown -= 1;
        if (speedBoostCountdown == 0) heroSpeed = heroBaseSpeed;
    }
    frameCounter += 1;
    const int F = frameCounter;

    spawnFormationsAndWeapons();
    // Whole-number division: the marker climbs 1 px per 100 frames, so frame 250 puts it at 2.
    progressMarker->setPositionY(static_cast<float>(F / 100));
    spawnCratesAndSurvivors();

    if (myHero->firesThisFrame(heroFireCounter)) {
        eng::Vec2 muzzle = myHero->bodySprite->getPosition();
        addFireSprite(static_cast<int>(muzzle.x), static_cast<int>(muzzle.y + 50), "fire_1.png");
        addHeroBullet();
    }

    scrollBackground();
    scrollBoxes();
    scrollTools();
    flyHelicopters();
    scrollCoins();
    // Comes after the captain's and the helicopters' fire, so their new bullets fly in this frame;
    // those fired in runSquad wait for the next.
    moveSquadBullets();
    // Comes before runSquad, which removes a member killed here in the same frame, and before
    // runZombies, whose new projectiles first move in the next.
    moveEnemyBullets();
    runSurvivors();
    runSquad();
    runZombies();
    scrollEffects();
    steerHero();
}

void BattleScene::scrollBackground() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < bgList.size(); ++i) {
        BgObject* tile = bgList.at(i);
        tile->bodySprite->setPositionY(tile->worldY - F);
        double height = tile->bodySprite->getContentSize().height;
        // Only a tile wholly below the screen (plus a 10 px margin) jumps above the other one.
        if (static_cast<double>(tile->bodySprite->getPositionY()) + 0.5 * height < -10)
            tile->worldY += static_cast<float>(2 * height);
    }
}

void BattleScene::scrollBoxes() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < boxList.size(); ++i) {
        BoxObject* box = boxList.at(i);
        box->bodySprite->setPositionY(box->worldY - F);
        if (box->bodySprite->getPositionY() < -200) box->isRemovable = true;
        if (box->isRemovable) removeFromBattle(boxList, box);
    }
}

void BattleScene::flyHelicopters() {
    const float W = visibleSize.width;
    for (size_t i = 0; i < helicopterList.size(); ++i) {
        HelicopterObject* heli = helicopterList.at(i);
        eng::Sprite* body = heli->bodySprite;
        float x = body->getPositionX() + heli->velocityX;
        float y = body->getPositionY() + heli->velocityY;
        // The direction is set, not flipped, so a helicopter put back on the edge can't get stuck
        // there.
        if (x > W - 160) {
            x = W - 160;
            heli->velocityX = -5;
        } else if (x < 160) {
            x = 160;
            heli->velocityX = 5;
        }
        body->setPosition(x, y);
        if (heli->firesThisFrame(heli->fireCounter)) {
            addSurvivorBullet(x, y, 11);
            heli->shotsLeft -= 1;
            // The count is tested after the decrement: a helicopter with n shots fires n + 1.
            if (heli->shotsLeft < 0) heli->velocityY = -5;
        }
        // The climb stops at 200. Sinking from there at 5 px a frame, it is removed on the 61st
        // frame, at -105.
        if (body->getPositionY() > 200) {
            heli->velocityY = 0;
            body->setPositionY(200);
        }
        if (body->getPositionY() < -100) removeFromBattle(helicopterList, heli);
    }
}

void BattleScene::moveSquadBullets() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    // Zombie and box rectangles are taken once here and matched to their lists by index, so
    // neither list may lose or reorder entries before endSquadBulletHits.
    beginSquadBulletHits();
    for (size_t i = 0; i < bulletList.size(); ++i) {
        BulletObject* bullet = bulletList.at(i);
        eng::Sprite* sprite = bullet->bulletSprite;
        hitSquadBullet(bullet);
        sprite->setPosition(sprite->getPositionX() + bullet->velocityX,
                            sprite->getPositionY() + bullet->velocityY);
        float x = sprite->getPositionX();
        float y = sprite->getPositionY();
        if (y < -200 || y > H + 10 || x > W + 200 || x < -200) bullet->isSpent = true;
        // The bullet that follows a removed one moves into index i and waits for the next frame.
        if (bullet->isSpent) removeFromBattle(bulletList, bullet);
    }
    endSquadBulletHits();
}

void BattleScene::runSurvivors() {
    const float H = visibleSize.height;
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < survivorList.size(); ++i) {
        SurvivorObject* s = survivorList.at(i);
        joinSurvivor(s);
        if (s->state == 2) {
            // A squad member is in survivorList as well, so it can walk up to 8 px here and up to
            // 5 more in runSquad.
            walkToward(s->bodySprite, s->targetX, s->targetY, 8, 8);
            if (s->bodySprite->getPositionY() > H + 500) s->isRemovable = true;
        } else {
            s->bodySprite->setPosition(s->worldX, s->worldY - F);
        }
        if (s->isRemovable) removeFromBattle(survivorList, s);
    }
}

void BattleScene::runSquad() {
    const float W = visibleSize.width;
    const float F = static_cast<float>(frameCounter);
    // Formation targets follow the captain's position of this frame, before he steers.
    const eng::Vec2 captain = myHero->bodySprite->getPosition();
    for (size_t k = 0; k < squadList.size(); ++k) {
        SurvivorObject* s = squadList.at(k);
        eng::Sprite* body = s->bodySprite;
        if (s->state == 2) {
            walkToward(body, s->targetX, s->targetY, 5, 6);
            if (s->firesThisFrame(s->fireCounter)) {
                eng::Vec2 muzzle = body->getPosition();
                addFireSprite(static_cast<int>(muzzle.x), static_cast<int>(muzzle.y + 50), "fire_1.png");
                addSurvivorBullet(muzzle.x, muzzle.y, s->survivorType);
            }
            FormationPlace place;
            // The place goes by index, so when a member leaves, those behind it move up one. The
            // walk is already done, so the new target is used from the next frame.
            if (formationPlace(squadFormation, static_cast<int>(k), place)) {
                eng::Sprite* panel = s->panelSprite;
                eng::Size panelSize = panel->getContentSize();
                // Even k goes left and odd k right, two to a row: k = 5 is on the right in row 5 /
                // 2 = 2, lowered by 1.6 panel heights.
                float side = k % 2 == 0 ? -0.35f : 0.35f;
                panel->setVisible(true);
                panel->setPosition(captainCard->getPositionX() + side * panelSize.width,
                                   captainCard->getPositionY() - captainCard->getContentSize().height -
                                       static_cast<float>(k / 2) * 0.8f * panelSize.height);
                s->setItSholdBePosition(captain.x + place.dx, captain.y + place.dy);
                s->setLocalZOrder(place.z);
            }
        } else {
            body->setPosition(s->worldX, s->worldY - F);
        }
        clampToLane(body, W);
        if (s->isRemovable) removeFromBattle(squadList, s);
    }
}

void BattleScene::scrollEffects() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < effectList.size(); ++i) {
        EffectObject* effect = effectList.at(i);
        effect->effectSprite->setPosition(effect->worldX, effect->worldY - F);
        if (effect->isFinished) {
            effect->effectSprite->removeFromParent();
            removeFromBattle(effectList, effect);
        }
    }
}
