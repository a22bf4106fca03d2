#pragma once

#include "actions/IntervalAction.h"

namespace eng {

// Scales the target from its scale at start to (sx, sy).
class ScaleTo : public IntervalAction {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;

protected:
    ScaleTo(float seconds, float sx, float sy) : IntervalAction(seconds), endX_(sx), endY_(sy) {}
    void update(float progress) override;

private:
    float startX_ = 1, startY_ = 1;
    float endX_ = 1, endY_ = 1;
};

} // namespace eng
