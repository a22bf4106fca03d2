#include "scene/ActionManager.h"

#include "scene/Node.h"

#include <algorithm>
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

void ActionManager::kill(size_t index) {
    Entry& e = entries_[index];
    e.dead = true;
    ++deadCount_;
    auto it = perTarget_.find(e.target);
    if (it == perTarget_.end()) return;
    std::vector<size_t>& mine = it->second;
    if (auto at = std::find(mine.begin(), mine.end(), index); at != mine.end()) mine.erase(at);
    if (mine.empty()) perTarget_.erase(it);
}

long ActionManager::findEntry(const Action* action, const Node* target) const {
    if (auto it = perTarget_.find(target); it != perTarget_.end())
        for (size_t index : it->second)
            if (entries_[index].action.get() == action) return static_cast<long>(index);
    // An action whose target was changed behind the manager's back: look everywhere.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead && entries_[i].action.get() == action) return static_cast<long>(i);
    return -1;
}

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    RefPtr<Action> keep(action);
    // An action runs on one target at a time: starting it again moves it. Only a started action
    // has a target, so new ones skip the lookup.
    if (action->getTarget()) {
        long index = findEntry(action, action->getTarget());
        if (index >= 0) kill(static_cast<size_t>(index));
    }
    action->startWithTarget(target);
    perTarget_[target].push_back(entries_.size());
    entries_.push_back(Entry{keep, target, false, true, false});
    if (!updating_) compact(false);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    long index = findEntry(action, action->getTarget());
    if (index >= 0) {
        kill(static_cast<size_t>(index));
        entries_[static_cast<size_t>(index)].action->stop();
    }
    if (!updating_) compact(false);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto it = perTarget_.find(target);
    if (it == perTarget_.end()) return;
    for (size_t index : it->second) {
        if (entries_[index].action->getTag() == tag) {
            removeAction(entries_[index].action.get());
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = perTarget_.find(target);
    if (it == perTarget_.end()) return;
    // Stopped in the order they were started, as a walk over the whole list would.
    std::vector<size_t> mine = std::move(it->second);
    perTarget_.erase(it);
    for (size_t index : mine) {
        if (entries_[index].dead) continue; // a stop() before removed it
        entries_[index].dead = true;
        ++deadCount_;
        RefPtr<Action> action = entries_[index].action;
        action->stop();
    }
    if (!updating_) compact(false);
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = perTarget_.find(target);
    return it == perTarget_.end() ? 0 : it->second.size();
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
            kill(i);
            action->stop();
        }
    }
    updating_ = false;
    compact(true);
}

void ActionManager::compact(bool force) {
    if (deadCount_ == 0 || (!force && deadCount_ * 2 < entries_.size())) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    deadCount_ = 0;
    // Indices moved: every target's list is rebuilt in the (unchanged) order of the entries.
    for (auto& [target, mine] : perTarget_)
        mine.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        perTarget_[entries_[i].target].push_back(i);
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
