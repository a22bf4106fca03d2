/*
 * Declares a composite action that holds its children through RefPtr and reports its own end and
 * leftover time through the same interface as a single action, so it can be nested in other
 * composites.
 */
#pragma once

#include "scene/Action.h"

#include <initializer_list>
#include <vector>

namespace eng {

// Runs its actions together; it lasts as long as the longest.
class Spawn : public Action {
public:
    static Spawn* create(std::initializer_list<Action*> actions);
    static Spawn* create(const std::vector<Action*>& actions);
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return done_; }
    Micros leftover() const override { return leftover_; }
    Micros duration() const override;
    void stop() override;

protected:
    explicit Spawn(const std::vector<Action*>& actions);

private:
    std::vector<RefPtr<Action>> actions_;
    bool done_ = false;
    Micros leftover_ = 0;
};

} // namespace eng
