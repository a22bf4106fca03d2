#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"
#include "input/Event.h"
#include "input/EventListener.h"
#include "input/Touch.h"

#include <cstdint>
#include <map>
#include <vector>

namespace eng {

class Node;

// Serves input to listeners. Scene-graph listeners go in draw order reversed: the node drawn last
// (highest in the tree's draw order, then latest arrival) first; fixed-priority listeners with a
// negative priority come before them and those with a positive one after, lower first.
class EventDispatcher {
public:
    /// The process-wide dispatcher (the Director hands it out).
    static EventDispatcher* getInstance();
    EventDispatcher();

    /// Registers `listener` (retained) bound to `node`; served while `node` is running.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Registers `listener` with a fixed priority (must not be 0).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    /// The root whose draw order decides scene-graph priority (the Director sets the running scene).
    void setSceneRoot(Node* root) { root_ = root; }
    /// false: touches and keys are dropped (the Director turns input off during a transition).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// Delivers one touch event: fingers `ids` at design points `points` (parallel vectors).
    void dispatchTouches(EventTouch::EventCode code, const std::vector<int64_t>& ids,
                         const std::vector<Vec2>& points);
    /// Delivers a key release (and press) to the keyboard listeners.
    void dispatchKey(KeyCode key);
    /// Delivers a key going down.
    void dispatchKeyPressed(KeyCode key);
    /// Delivers a key coming up; delivered even while input is off, so that no key stays held.
    void dispatchKeyReleased(KeyCode key);
    /// Delivers the stick's position; delivered even while input is off (it is a state, not an act).
    void dispatchStick(Vec2 position);
    /// Number of fingers currently down.
    size_t activeTouchCount() const { return touches_.size(); }

private:
    std::vector<RefPtr<EventListener>> sortedListeners(EventListener::Type type);
    /// The known touches among the event's first `n` fingers, begun or moved to their new places.
    std::vector<RefPtr<Touch>> trackTouches(EventTouch::EventCode code, const std::vector<int64_t>& ids,
                                            const std::vector<Vec2>& points, size_t n);
    /// Serves each touch to the one-by-one listeners; returns the touches none of them swallowed.
    std::vector<Touch*> serveOneByOne(const std::vector<RefPtr<Touch>>& touches, EventTouch& event);
    /// Serves the leftover touches together to the all-at-once listeners.
    void serveAllAtOnce(const std::vector<Touch*>& leftover, EventTouch& event);
    /// Drops finger `id` and every listener's claim on it.
    void forget(int64_t id);

    std::vector<RefPtr<EventListener>> listeners_;
    std::map<int64_t, RefPtr<Touch>> touches_;
    Node* root_ = nullptr;
    bool enabled_ = true;
    unsigned long nextSerial_ = 1;
};

} // namespace eng
