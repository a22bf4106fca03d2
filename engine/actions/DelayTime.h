#pragma once

#include "actions/IntervalAction.h"

namespace eng {

// Waits its length and does nothing (the timing piece of sequences).
class DelayTime : public IntervalAction {
public:
    static DelayTime* create(float seconds);

protected:
    explicit DelayTime(float seconds) : IntervalAction(seconds) {}
    void update(float) override {}
};

} // namespace eng
