#pragma once

#include "actions/Animation.h"
#include "actions/IntervalAction.h"

namespace eng {

class Sprite;

// Plays an Animation on a Sprite. Starting it changes nothing; its first step shows frame 0, and
// frame i (counting on through the loops) shows from elapsed ≥ i × delay, compared in integer
// microseconds. Each frame sets the sprite's picture and its content size to the frame's untrimmed
// size. Other targets: no effect.
class Animate : public IntervalAction {
public:
    static Animate* create(Animation* animation);
    void startWithTarget(Node* target) override;
    Animation* getAnimation() const { return animation_.get(); }

protected:
    explicit Animate(Animation* animation);
    void update(float progress) override;

private:
    RefPtr<Animation> animation_;
    long shown_ = -1;
    Sprite* sprite_ = nullptr; // the target, when it is a sprite (the action manager keeps it alive)
};

} // namespace eng
