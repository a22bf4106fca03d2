#pragma once

#include "base/Ref.h"
#include "scene/Action.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace eng {

class Node;

// Runs every action of every node. Knows only the abstract Action.
// Ordering: actions step in the order they were started; an action added during a tick first
// steps after the next beginTick(). Actions of nodes that are not running are held, not stepped.
class ActionManager {
public:
    /// The process-wide manager the nodes use.
    static ActionManager* getInstance();

    /// Starts `action` on `target` (startWithTarget runs now; retained until it ends or is removed).
    void addAction(Action* action, Node* target);
    /// Removes one action (no end behaviour).
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    /// Removes every action of `target` (no end behaviour).
    void removeAllActionsFromTarget(Node* target);
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    /// Makes the actions added since the last call eligible for stepping.
    void beginTick();
    /// Steps every eligible action of a running target by `dt`; finished ones are removed.
    void update(Micros dt);
    /// Drops every action (tests and shutdown).
    void clear();
    /// Number of actions held (running or waiting).
    size_t size() const;

private:
    struct Entry {
        RefPtr<Action> action;
        Node* target = nullptr;
        bool eligible = false;
        bool first = true;
        bool dead = false;
    };
    /// Marks entry `index` dead and drops it from its target's list (end behaviour is the caller's).
    void kill(size_t index);
    /// The entry of `action` among `target`'s, or -1.
    long findEntry(const Action* action, const Node* target) const;
    /// Drops dead entries once they are at least half of all (always after a tick's stepping), so a
    /// removal costs the removed target's own actions, not the whole list.
    void compact(bool force);

    std::vector<Entry> entries_;
    // Target -> indices in entries_ of its live actions, in the order they were started.
    std::unordered_map<const Node*, std::vector<size_t>> perTarget_;
    bool updating_ = false;
    size_t deadCount_ = 0;
};

} // namespace eng
