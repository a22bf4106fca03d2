#pragma once

#include "scene/Action.h"

#include <initializer_list>
#include <vector>

namespace eng {

// Runs its actions one after another. Each starts (reading its start values) when the one before
// finishes, in the same step, and receives that step's leftover time; so an instant action after
// an interval action runs in the step in which the interval action finishes. Null entries are
// skipped.
class Sequence : public Action {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    static Sequence* createWithTwoActions(Action* first, Action* second);
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return done_; }
    Micros leftover() const override { return leftover_; }
    Micros duration() const override;
    void stop() override;

protected:
    explicit Sequence(const std::vector<Action*>& actions);

private:
    std::vector<RefPtr<Action>> actions_;
    size_t current_ = 0;
    bool done_ = false;
    Micros leftover_ = 0;
};

} // namespace eng
