#include "scene/ActionManager.h"

#include "scene/Node.h"

#include <cmath>

namespace eng {

Micros toMicros(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<Micros>(std::llround(seconds * 1e6));
}

ActionManager* ActionManager::getInstance() {
    static ActionManager manager;
    return &manager;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    RefPtr<Action> keep(action);
    // An action runs on one target at a time: starting it again moves it. Only a started action
    // has a target, so new ones skip the scan.
    if (action->getTarget())
        for (Entry& e : entries_) {
            if (!e.dead && e.action.get() == action) {
                e.dead = true;
                ++deadCount_;
                if (--perTarget_[e.target] == 0) perTarget_.erase(e.target);
            }
        }
    action->startWithTarget(target);
    entries_.push_back(Entry{keep, target, false, true, false});
    ++perTarget_[target];
    if (!updating_) compact();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (Entry& e : entries_) {
        if (!e.dead && e.action.get() == action) {
            e.dead = true;
            ++deadCount_;
            if (--perTarget_[e.target] == 0) perTarget_.erase(e.target);
            e.action->stop();
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (Entry& e : entries_) {
        if (!e.dead && e.target == target && e.action->getTag() == tag) {
            removeAction(e.action.get());
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = perTarget_.find(target);
    if (it == perTarget_.end()) return;
    perTarget_.erase(it);
    for (Entry& e : entries_) {
        if (!e.dead && e.target == target) {
            e.dead = true;
            ++deadCount_;
            e.action->stop();
        }
    }
    if (!updating_) compact();
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = perTarget_.find(target);
    return it == perTarget_.end() ? 0 : it->second;
}

void ActionManager::beginTick() {
    for (Entry& e : entries_)
        e.eligible = true;
}

void ActionManager::update(Micros dt) {
    updating_ = true;
    // Entries appended while stepping are not eligible, so the count read here is all we visit.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].dead || !entries_[i].eligible || !entries_[i].target->isRunning()) continue;
        // Copies: stepping may append entries (moving the vector) or free the target's last holder.
        RefPtr<Action> action = entries_[i].action;
        RefPtr<Node> target(entries_[i].target);
        const Micros step = entries_[i].first ? 0 : dt;
        entries_[i].first = false;
        action->step(step);
        if (!entries_[i].dead && action->isDone()) {
            entries_[i].dead = true;
            ++deadCount_;
            if (--perTarget_[target.get()] == 0) perTarget_.erase(target.get());
            action->stop();
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    if (deadCount_ == 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    deadCount_ = 0;
}

void ActionManager::clear() {
    std::vector<Entry> old;
    old.swap(entries_);
    perTarget_.clear();
    deadCount_ = 0;
    for (Entry& e : old)
        if (!e.dead) e.action->stop();
}

size_t ActionManager::size() const {
    return entries_.size() - deadCount_;
}

} // namespace eng
