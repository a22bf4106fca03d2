/*
 * Changes a node's position, scale, opacity, visibility or progress over time, or calls a
 * function. Interpolating actions take their start value in startWithTarget, and update computes
 * each new value from it and the progress t, not from the previous frame, so rounding errors don't
 * build up. So startWithTarget has to run before the first update. The calling actions do their
 * work in execute instead.
 */
#include "actions/BezierTo.h"
#include "actions/Blink.h"
#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/ProgressTo.h"
#include "actions/ScaleTo.h"
#include "scene/Node.h"
#include "scene/ProgressTimer.h"

#include <cmath>

namespace eng {
namespace {
template <class T> T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
} // namespace

MoveTo* MoveTo::create(float seconds, const Vec2& to) {
    return autoreleased(new MoveTo(seconds, to));
}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at start, not at creation, so a move that follows another in a Sequence begins where
    // that one ended.
    from_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(from_ + (to_ - from_) * t);
}

BezierTo* BezierTo::create(float seconds, const BezierConfig& config) {
    return autoreleased(new BezierTo(seconds, config));
}

void BezierTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    start_ = target->getPosition();
}

void BezierTo::update(float t) {
    if (!target_) return;
    auto bezier = [t](float a, float b, float c, float d) {
        const float u = 1 - t;
        return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
    };
    // Relative to the start: the curve runs from 0 to (end − start) and is added to the start.
    const Vec2 c1 = config_.controlPoint_1 - start_, c2 = config_.controlPoint_2 - start_,
               e = config_.endPosition - start_;
    // The start's own term is 0 in relative terms. On one axis with start 10, control points 10
    // and 50 and end 50, the relative values are 0, 40 and 40; t = 0.5 gives 15 + 5 = 20, so the
    // position is 30.
    target_->setPosition(start_ + Vec2(bezier(0, c1.x, c2.x, e.x), bezier(0, c1.y, c2.y, e.y)));
}

ScaleTo* ScaleTo::create(float seconds, float scale) {
    return create(seconds, scale, scale);
}

ScaleTo* ScaleTo::create(float seconds, float sx, float sy) {
    return autoreleased(new ScaleTo(seconds, sx, sy));
}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(startX_ + (endX_ - startX_) * t);
    target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

FadeOut* FadeOut::create(float seconds) {
    return autoreleased(new FadeOut(seconds));
}

void FadeOut::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeOut::update(float t) {
    // Fades from the opacity found at start, not from 255: 200 at t = 0.25 gives 150. t must not
    // exceed 1, or the negative result would wrap in the cast.
    if (target_) target_->setOpacity(static_cast<uint8_t>(std::lround(from_ * (1 - t))));
}

Blink* Blink::create(float seconds, int blinks) {
    return autoreleased(new Blink(seconds, blinks));
}

void Blink::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float) {
    // A zero duration would make the modulo below divide by zero.
    if (!target_ || blinks_ == 0 || duration_ <= 0) return;
    // In integer time: a period is duration ÷ blinks; hidden while the position inside the period
    // is in its first half. Scaled by `blinks` to stay in integers.
    const Micros scaled = std::min(elapsed_, duration_) * blinks_;
    // With a duration of 1000000 and 2 blinks, elapsed 200000 scales to 400000, in the first half,
    // so hidden; 300000 scales to 600000, so shown.
    const Micros inPeriod = scaled % duration_;
    target_->setVisible(2 * inPeriod >= duration_);
}

// Needed because at elapsed == duration the position in the period wraps to 0, which update treats
// as hidden.
void Blink::onFinish() {
    if (target_) target_->setVisible(originalVisible_);
}

ProgressTo* ProgressTo::create(float seconds, float to) {
    return autoreleased(new ProgressTo(seconds, to));
}

void ProgressTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target)) from_ = timer->getPercentage();
}

void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float seconds, float from, float to) {
    return autoreleased(new ProgressFromTo(seconds, from, to));
}

void ProgressFromTo::startWithTarget(Node* target) {
    ProgressTo::startWithTarget(target);
    // Must follow the base call, which sets from_ to the timer's current percentage; the inherited
    // update then starts from the given value.
    from_ = start_;
}

DelayTime* DelayTime::create(float seconds) {
    return autoreleased(new DelayTime(seconds));
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return autoreleased(new CallFunc(std::move(fn)));
}

void CallFunc::execute() {
    // Calling an empty std::function would throw, so an empty one is skipped.
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    return autoreleased(new CallFuncN(std::move(fn)));
}

void CallFuncN::execute() {
    if (fn_) fn_(target_);
}

CallFuncND* CallFuncND::create(std::function<void(Node*, void*)> fn, void* data) {
    return autoreleased(new CallFuncND(std::move(fn), data));
}

void CallFuncND::execute() {
    if (fn_) fn_(target_, data_);
}

} // namespace eng
