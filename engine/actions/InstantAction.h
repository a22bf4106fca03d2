#pragma once

#include "scene/Action.h"

namespace eng {

// An action that does its work in its first step and finishes there, passing the whole dt on.
class InstantAction : public Action {
public:
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return done_; }
    Micros leftover() const override { return leftover_; }

protected:
    virtual void execute() = 0;

    bool done_ = false;
    Micros leftover_ = 0;
};

} // namespace eng
