#pragma once

#include "actions/IntervalAction.h"

namespace eng {

// Takes a ProgressTimer's percentage from its value at start to `to` (other targets: no effect).
class ProgressTo : public IntervalAction {
public:
    static ProgressTo* create(float seconds, float to);
    void startWithTarget(Node* target) override;

protected:
    ProgressTo(float seconds, float to) : IntervalAction(seconds), to_(to) {}
    void update(float progress) override;

    float from_ = 0;
    float to_ = 0;
};

// Takes a ProgressTimer's percentage from `from` to `to`.
class ProgressFromTo : public ProgressTo {
public:
    static ProgressFromTo* create(float seconds, float from, float to);
    void startWithTarget(Node* target) override;

protected:
    ProgressFromTo(float seconds, float from, float to) : ProgressTo(seconds, to), start_(from) {}

private:
    float start_ = 0;
};

} // namespace eng
