#include "actions/Animate.h"

#include "scene/Sprite.h"

#include <algorithm>

namespace eng {

Animation* Animation::create() {
    auto* a = new Animation();
    a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFramePtr>& frames, float delay,
                                             unsigned loops) {
    Animation* a = create();
    a->frames_ = frames;
    a->setDelayPerUnit(delay);
    a->loops_ = loops;
    return a;
}

Micros Animation::totalMicros() const {
    return delay_ * static_cast<Micros>(frames_.size()) * static_cast<Micros>(loops_);
}

Animate::Animate(Animation* animation) : IntervalAction(0), animation_(animation) {
    duration_ = animation ? animation->totalMicros() : 0;
}

Animate* Animate::create(Animation* animation) {
    auto* a = new Animate(animation);
    a->autorelease();
    return a;
}

void Animate::startWithTarget(Node* target) {
    // Changes nothing on the sprite: the first frame appears in the first step.
    IntervalAction::startWithTarget(target);
    duration_ = animation_ ? animation_->totalMicros() : 0;
    shown_ = -1;
    // Looked up once: a cast in every step of every running animation is dear under WebAssembly.
    sprite_ = dynamic_cast<Sprite*>(target);
}

void Animate::update(float) {
    Sprite* sprite = sprite_;
    if (!sprite || !animation_) return;
    const auto& frames = animation_->getFrames();
    const Micros delay = animation_->delayMicros();
    const auto total = static_cast<long>(frames.size()) * static_cast<long>(animation_->getLoops());
    if (total == 0) return;
    // Frame i (counting through the loops) from elapsed >= i x delay; the last one stays at the end.
    long index = delay > 0 ? static_cast<long>(elapsed_ / delay) : total - 1;
    index = std::min(index, total - 1);
    if (index == shown_) return;
    shown_ = index;
    sprite->setSpriteFrame(frames[static_cast<size_t>(index) % frames.size()]);
}

} // namespace eng
