#pragma once

#include "scene/Action.h"

namespace eng {

// Runs an action `times` times, restarting it (start values read again) each round and carrying
// the leftover time of one round into the next.
class Repeat : public Action {
public:
    static Repeat* create(Action* action, unsigned times);
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return done_; }
    Micros leftover() const override { return leftover_; }
    Micros duration() const override;
    void stop() override;
    Action* getInnerAction() const { return inner_.get(); }

protected:
    Repeat(Action* action, unsigned times) : inner_(action), times_(times) {}

private:
    RefPtr<Action> inner_;
    unsigned times_ = 1;
    unsigned rounds_ = 0;
    bool done_ = false;
    Micros leftover_ = 0;
};

// Runs an action over and over until stopped, carrying leftover time into each new round.
class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action);
    void startWithTarget(Node* target) override;
    void step(Micros dt) override;
    bool isDone() const override { return false; }
    Micros duration() const override { return -1; }
    void stop() override;
    Action* getInnerAction() const { return inner_.get(); }

protected:
    explicit RepeatForever(Action* action) : inner_(action) {}

private:
    RefPtr<Action> inner_;
};

} // namespace eng
