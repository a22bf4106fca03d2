/*
 * Combines actions to run in order, side by side or repeatedly, by forwarding start, step and stop
 * to the children. When a child finishes partway through a step, its leftover microseconds go to
 * the next child or round, so chained timings don't drift with the frame rate. A finished
 * container reports its own leftover in the same way, which lets containers nest. Callbacks run
 * inside step and may stop the container, so target_ is checked again after children are stepped.
 */
#include "actions/Repeat.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"

#include <algorithm>

namespace eng {
namespace {
template <class T> T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
// Drops null entries, so callers may pass optional actions. The RefPtrs keep the autoreleased
// children alive as long as the container.
std::vector<RefPtr<Action>> nonNull(const std::vector<Action*>& actions) {
    std::vector<RefPtr<Action>> out;
    for (Action* a : actions)
        if (a) out.emplace_back(a);
    return out;
}
} // namespace

Sequence::Sequence(const std::vector<Action*>& actions) : actions_(nonNull(actions)) {}

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

Sequence* Sequence::create(const std::vector<Action*>& actions) {
    return autoreleased(new Sequence(actions));
}

Sequence* Sequence::createWithTwoActions(Action* first, Action* second) {
    return create({first, second});
}

// Only the first child starts here. Later ones start when their turn comes, so they read the
// node's state as the earlier ones left it.
void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    current_ = 0;
    done_ = false;
    leftover_ = 0;
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

// If a step of 150 ends the first child with 50 left over, the second starts at once and is
// stepped by 50. Even a leftover of 0 is passed on, so a CallFunc after a move fires in the step
// that ends the move. An empty sequence finishes in its first step with all of dt left.
void Sequence::step(Micros dt) {
    if (done_) return;
    while (true) {
        if (current_ >= actions_.size()) {
            done_ = true;
            leftover_ = dt;
            return;
        }
        // This reference keeps the child alive if its callback makes the sequence let go of it.
        RefPtr<Action> child = actions_[current_];
        child->step(dt);
        // A callback may have stopped this sequence (stopAllActions, removal of the node).
        if (!target_) return;
        if (!child->isDone()) return;
        dt = child->leftover();
        ++current_;
        if (current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
}

Micros Sequence::duration() const {
    Micros total = 0;
    for (const auto& a : actions_) {
        // One child with a negative duration makes the whole result -1, instead of distorting the
        // sum.
        if (a->duration() < 0) return -1;
        total += a->duration();
    }
    return total;
}

void Sequence::stop() {
    // Earlier children have finished and later ones haven't started, so only the current one needs
    // stopping; after the end there is none.
    if (current_ < actions_.size()) actions_[current_]->stop();
    Action::stop();
}

Spawn::Spawn(const std::vector<Action*>& actions) : actions_(nonNull(actions)) {}

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

Spawn* Spawn::create(const std::vector<Action*>& actions) {
    return autoreleased(new Spawn(actions));
}

void Spawn::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
    leftover_ = 0;
    for (auto& a : actions_)
        a->startWithTarget(target);
}

void Spawn::step(Micros dt) {
    if (done_) return;
    bool all = true;
    Micros left = dt;
    for (size_t i = 0; i < actions_.size(); ++i) {
        RefPtr<Action> a = actions_[i];
        // Finished children aren't stepped again, so an instant action doesn't fire twice while
        // longer ones run on.
        if (!a->isDone()) {
            a->step(dt);
            if (!target_) return;
        }
        if (!a->isDone()) {
            all = false;
        } else {
            left = std::min(left, a->leftover());
        }
    }
    if (all) {
        done_ = true;
        // The longest child finished last, with the least time to spare.
        leftover_ = left;
    }
}

Micros Spawn::duration() const {
    Micros longest = 0;
    for (const auto& a : actions_) {
        if (a->duration() < 0) return -1;
        longest = std::max(longest, a->duration());
    }
    return longest;
}

void Spawn::stop() {
    for (auto& a : actions_)
        if (!a->isDone()) a->stop();
    Action::stop();
}

Repeat* Repeat::create(Action* action, unsigned times) {
    return autoreleased(new Repeat(action, times));
}

void Repeat::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    rounds_ = 0;
    done_ = false;
    leftover_ = 0;
    if (inner_ && times_ > 0) inner_->startWithTarget(target);
}

void Repeat::step(Micros dt) {
    if (done_) return;
    if (!inner_ || times_ == 0) {
        done_ = true;
        leftover_ = dt;
        return;
    }
    inner_->step(dt);
    while (target_ && inner_->isDone()) {
        const Micros left = inner_->leftover();
        if (++rounds_ >= times_) {
            done_ = true;
            leftover_ = left;
            return;
        }
        // The same object is reused for each round, so its startWithTarget must reset it fully.
        // Start values are read again too: a repeated MoveTo starts its second round already at
        // its end point.
        inner_->startWithTarget(target_);
        // With an inner length of 30 and a step of 70, the first round leaves 40, the second
        // leaves 10, and the third begins with those 10.
        inner_->step(left);
    }
}

Micros Repeat::duration() const {
    if (!inner_) return 0;
    const Micros d = inner_->duration();
    return d < 0 ? -1 : d * times_;
}

void Repeat::stop() {
    // After the last round the inner action has already finished, so it isn't stopped again.
    if (inner_ && !done_) inner_->stop();
    Action::stop();
}

RepeatForever* RepeatForever::create(Action* action) {
    return autoreleased(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

// Keeps no round count and doesn't set done_, so it goes on until stopped from outside.
void RepeatForever::step(Micros dt) {
    if (!inner_) return;
    inner_->step(dt);
    // A zero-length inner action would finish on every restart; one round per step is enough.
    for (int guard = 0; target_ && inner_->isDone() && guard < 10000; ++guard) {
        const Micros left = inner_->leftover();
        inner_->startWithTarget(target_);
        inner_->step(left);
        if (left == 0 && inner_->duration() == 0) break;
    }
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
    Action::stop();
}

} // namespace eng
