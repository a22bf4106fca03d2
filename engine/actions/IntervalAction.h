#pragma once

#include "scene/Action.h"

namespace eng {

// An action with a length. Step rule: elapsed += dt; progress = elapsed ÷ duration clamped to
// [0, 1]; update(progress); the step that reaches 1 finishes the action and keeps the time past
// the end as leftover. A zero-length action finishes in its first step.
class IntervalAction : public Action {
public:
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return done_; }
    Micros leftover() const override { return leftover_; }
    Micros duration() const override { return duration_; }
    Micros elapsed() const { return elapsed_; }

protected:
    explicit IntervalAction(float seconds) : duration_(toMicros(seconds)) {}
    /// Applies the state at `progress` in [0, 1].
    virtual void update(float progress) = 0;
    /// Runs once after update(1) in the finishing step (natural end only).
    virtual void onFinish() {}

    Micros duration_ = 0;
    Micros elapsed_ = 0;
    bool done_ = false;
    Micros leftover_ = 0;
};

} // namespace eng
