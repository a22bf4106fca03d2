#pragma once

#include "actions/IntervalAction.h"
#include "base/Geometry.h"

namespace eng {

// Moves the target in a straight line from where it is at start to `to`.
class MoveTo : public IntervalAction {
public:
    static MoveTo* create(float seconds, const Vec2& to);
    void startWithTarget(Node* target) override;

protected:
    MoveTo(float seconds, const Vec2& to) : IntervalAction(seconds), to_(to) {}
    void update(float progress) override;

private:
    Vec2 from_;
    Vec2 to_;
};

} // namespace eng
