#include "battle/BattleScene.h"
#include "director/Director.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "input/Touch.h"

#include <cmath>
#include <cstdlib>

void BattleScene::addTouchListener() {
    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        touchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        touchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        touchesEnded(touches, event);
    };
    listener->onTouchesCancelled = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        touchesCancelled(touches, event);
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);
}

void BattleScene::touchesBegan(const std::vector<eng::Touch*>& touches, eng::Event*) {
    for (eng::Touch* touch : touches) {
        eng::Vec2 at = convertToNodeSpace(touch->getLocation());
        bool onCharged = specialSkillTimer->getBoundingBox().containsPoint(at) && isSpecialSkillReady;
        // A tap on the charged special-skill button calls the air strike and leaves the target. The
        // strike clears the charge, so a second touch on the button in the same event steers.
        if (onCharged) {
            addSpecialSkill_1();
            continue;
        }
        touchTargetX = static_cast<int>(at.x);
        touchTargetY = static_cast<int>(at.y);
    }
}

void BattleScene::touchesMoved(const std::vector<eng::Touch*>& touches, eng::Event*) {
    for (eng::Touch* touch : touches) {
        eng::Vec2 at = convertToNodeSpace(touch->getLocation());
        // Sliding onto the charged button neither fires the strike nor moves the target.
        if (specialSkillTimer->getBoundingBox().containsPoint(at) && isSpecialSkillReady) continue;
        touchTargetX = static_cast<int>(at.x);
        touchTargetY = static_cast<int>(at.y);
    }
}

// Lifting the finger does not stop the captain: he walks on to the last target.
void BattleScene::touchesEnded(const std::vector<eng::Touch*>&, eng::Event*) {}

void BattleScene::touchesCancelled(const std::vector<eng::Touch*>&, eng::Event*) {}

void BattleScene::steerHero() {
    eng::Sprite* body = myHero->bodySprite;
    if (touchTargetX != 0 && touchTargetY != 0) {
        const float hx = body->getPositionX();
        const float hy = body->getPositionY();
        const float tx = static_cast<float>(touchTargetX);
        const float ty = static_cast<float>(touchTargetY);
        const bool snapX = std::abs(static_cast<int>(hx - tx)) <= 4;
        const bool snapY = std::abs(static_cast<int>(hy - ty)) <= 4;
        float sx = 0;
        float sy = 0;
        // When both axes snap the step is unused, so a zero distance never reaches the arc cosine.
        if (!(snapX && snapY)) {
            const float dx = tx - hx;
            const float dy = hy - ty;
            // The sum of squares is taken in double precision and only the distance is stored as a float.
            const double ddx = dx;
            const double ddy = dy;
            const float d = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
            double a = std::acos(static_cast<double>(dx / d));
            if (ty < hy) a = -a;
            sx = static_cast<float>(std::cos(a) * heroSpeed);
            sy = static_cast<float>(std::sin(a) * heroSpeed);
        }
        body->setPositionX(snapX ? tx : hx + sx);
        body->setPositionY(snapY ? ty : hy + sy);
        clampToLane(body, visibleSize.width);
    }
    toolTimer->setPosition(body->getPositionX(), body->getPositionY() + 60);
}
