#pragma once

#include "actions/IntervalAction.h"
#include "base/Geometry.h"

namespace eng {

// Control points and end point in the target's parent space.
struct BezierConfig {
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
    Vec2 endPosition;
};

// Moves the target along the cubic curve from its start position through the two control points
// to the end (the curve is evaluated relative to the start, as start + B(t) − start).
class BezierTo : public IntervalAction {
public:
    static BezierTo* create(float seconds, const BezierConfig& config);
    void startWithTarget(Node* target) override;

protected:
    BezierTo(float seconds, const BezierConfig& config) : IntervalAction(seconds), config_(config) {}
    void update(float progress) override;

private:
    BezierConfig config_;
    Vec2 start_;
};

} // namespace eng
