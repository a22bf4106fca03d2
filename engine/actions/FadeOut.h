#pragma once

#include "actions/IntervalAction.h"

#include <cstdint>

namespace eng {

// Takes the target's opacity from its value at start to 0.
class FadeOut : public IntervalAction {
public:
    static FadeOut* create(float seconds);
    void startWithTarget(Node* target) override;

protected:
    explicit FadeOut(float seconds) : IntervalAction(seconds) {}
    void update(float progress) override;

private:
    uint8_t from_ = 255;
};

} // namespace eng
