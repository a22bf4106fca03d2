#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class Node;

// Calls Node::update once per tick for every scheduled node, in the order they were scheduled.
// A node scheduled during a tick is first updated after the next beginTick(); nodes that are not
// running are skipped but stay scheduled.
class Scheduler {
public:
    /// The process-wide scheduler the nodes use.
    static Scheduler* getInstance();

    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    bool isScheduled(const Node* node) const;
    /// Makes the nodes scheduled since the last call eligible.
    void beginTick();
    /// Runs update(dt) of every eligible running node.
    void update(float dt);
    /// Unschedules everything (tests and shutdown).
    void clear();

private:
    struct Entry {
        Node* node = nullptr;
        bool eligible = false;
        bool dead = false;
    };
    void compact();

    std::vector<Entry> entries_;
    bool updating_ = false;
};

} // namespace eng
