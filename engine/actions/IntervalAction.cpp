/*
 * Steps timed and one-shot actions, resetting their state at each start and keeping the time they
 * leave unused for whoever runs them.
 */
#include "actions/IntervalAction.h"

#include "actions/InstantAction.h"

#include <algorithm>

namespace eng {

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
    leftover_ = 0;
}

void IntervalAction::step(Micros dt) {
    if (done_) return;
    elapsed_ += dt;
    float progress = 1;
    if (duration_ > 0)
        progress = static_cast<float>(
            std::min<double>(1.0, static_cast<double>(elapsed_) / static_cast<double>(duration_)));
    update(progress);
    if (elapsed_ >= duration_) {
        done_ = true;
        // A 100-unit action at 90 stepped by 30 reaches 120, so update(1) has run and 20 is left
        // over.
        leftover_ = elapsed_ - duration_;
        onFinish();
    }
}

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
    leftover_ = 0;
}

void InstantAction::step(Micros dt) {
    if (done_) return;
    done_ = true;
    leftover_ = dt;
    execute();
}

} // namespace eng
