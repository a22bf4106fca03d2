/*
 * Runs the keyed callbacks and then the node updates of one tick. beginTick must come before
 * update, since it makes newly scheduled nodes eligible. Unscheduling a node marks its entry dead;
 * the entry is erased at once, or after the loop when update is running, so indexes stay valid.
 */
#include "scene/Scheduler.h"

#include "scene/Node.h"

#include <algorithm>

namespace eng {

Scheduler* Scheduler::getInstance() {
    static Scheduler scheduler;
    return &scheduler;
}

void Scheduler::scheduleUpdate(Node* node) {
    if (!node || isScheduled(node)) return;
    entries_.push_back(Entry{node, false, false});
}

void Scheduler::unscheduleUpdate(Node* node) {
    for (Entry& e : entries_)
        if (!e.dead && e.node == node) e.dead = true;
    if (!updating_) compact();
}

bool Scheduler::isScheduled(const Node* node) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [node](const Entry& e) { return !e.dead && e.node == node; });
}

void Scheduler::beginTick() {
    for (Entry& e : entries_)
        e.eligible = true;
}

void Scheduler::schedule(const std::string& key, std::function<void(float)> callback) {
    // A replaced callback moves to the end of the calling order.
    unschedule(key);
    callbacks_.emplace_back(key, std::move(callback));
}

void Scheduler::unschedule(const std::string& key) {
    std::erase_if(callbacks_, [&](const auto& c) { return c.first == key; });
}

bool Scheduler::isScheduled(const std::string& key) const {
    return std::any_of(callbacks_.begin(), callbacks_.end(), [&](const auto& c) { return c.first == key; });
}

void Scheduler::update(float dt) {
    // A copy: a callback may schedule or unschedule.
    const auto callbacks = callbacks_;
    // A callback unscheduled by an earlier one still runs this tick, because the copy holds it.
    for (const auto& c : callbacks)
        c.second(dt);
    updating_ = true;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexed afresh each time, because an update may schedule a node and make the vector
        // reallocate.
        if (entries_[i].dead || !entries_[i].eligible || !entries_[i].node->isRunning()) continue;
        // Holds the node in case its own update drops the last other reference.
        RefPtr<Node> node(entries_[i].node);
        node->update(dt);
    }
    updating_ = false;
    compact();
}

void Scheduler::compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

void Scheduler::clear() {
    entries_.clear();
    callbacks_.clear();
}

} // namespace eng
