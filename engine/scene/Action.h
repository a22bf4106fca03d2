#pragma once

#include "base/Ref.h"

#include <cstdint>

namespace eng {

class Node;

// Engine time: integer microseconds.
using Micros = int64_t;

/// Seconds → microseconds, rounded to the nearest (negative durations become 0).
Micros toMicros(double seconds);

// Something that changes a node over engine time. The ActionManager steps it once per tick:
// the first step passes dt 0 (so an interval action applies progress 0), later steps the frame
// interval. An action runs on one target at a time.
class Action : public Ref {
public:
    /// Binds to `target` and reads the start values; also restarts a finished action.
    virtual void startWithTarget(Node* target) { target_ = target; }
    /// Advances by `dt` microseconds; an action finishing here records the unused part in leftover().
    virtual void step(Micros dt) = 0;
    virtual bool isDone() const = 0;
    /// Time past the action's end in the step that finished it (carried into the next action).
    virtual Micros leftover() const { return 0; }
    /// The action's whole length (0 for instant actions, -1 for endless ones).
    virtual Micros duration() const { return 0; }
    /// Detaches from the target without running any end behaviour.
    virtual void stop() { target_ = nullptr; }
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

} // namespace eng
