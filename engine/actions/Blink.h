#pragma once

#include "actions/IntervalAction.h"

namespace eng {

// `blinks` periods over the length; each period hides the target for its first half and shows it
// for its second. At its natural end it restores the visibility the target had at start (a stopped
// Blink restores nothing).
class Blink : public IntervalAction {
public:
    static Blink* create(float seconds, int blinks);
    void startWithTarget(Node* target) override;

protected:
    Blink(float seconds, int blinks) : IntervalAction(seconds), blinks_(blinks < 0 ? 0 : blinks) {}
    void update(float progress) override;
    void onFinish() override;

private:
    int blinks_ = 0;
    bool originalVisible_ = true;
};

} // namespace eng
