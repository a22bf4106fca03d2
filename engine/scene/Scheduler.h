#pragma once

#include <cstddef>
#include <functional>
#include <string>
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
    /// Calls `callback` once per tick, before the nodes' updates, under `key` (replacing one of that key).
    void schedule(const std::string& key, std::function<void(float)> callback);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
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
    std::vector<std::pair<std::string, std::function<void(float)>>> callbacks_;
    bool updating_ = false;
};

} // namespace eng
