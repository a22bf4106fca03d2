/*
 * Routes touches, keys and stick positions to the registered listeners. A touch event first
 * updates the table of fingers that are down, then walks the one-by-one listeners in priority
 * order; the touches left unswallowed go as one batch to the all-at-once listeners. Keys and the
 * stick go straight to the keyboard listeners. Dispatching works on a freshly sorted copy of the
 * list, so callbacks may add or remove listeners, and registration is checked before a listener is
 * served. Claims are kept in the listeners and fingers in the dispatcher; forget clears both when
 * a finger lifts.
 */
#include "input/EventDispatcher.h"

#include "base/Log.h"
#include "input/EventListenerKeyboard.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "input/EventListenerTouchOneByOne.h"
#include "scene/Node.h"

#include <algorithm>
#include <unordered_map>

namespace eng {
namespace {
// The pool takes over the creation reference, so an object that nobody retains goes away when the
// pool drains.
template <class T> T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

// Every node of the tree in draw order (negative-z children, the node, the rest), numbered.
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order, size_t& next) {
    // The split below relies on sorted children: the first loop stops at the first child whose z
    // is not negative.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children.at(i), order, next);
    // With childless children at z -1, 0 and 2, the first gets number 0, the node 1 and the others
    // 2 and 3.
    order[node] = next++;
    for (; i < children.size(); ++i)
        numberInDrawOrder(children.at(i), order, next);
}

// A new touch: the listener claims it when its onTouchBegan says so.
bool offerTouch(EventListenerTouchOneByOne& l, Touch* touch, EventTouch& event) {
    // Looked up before the callback runs, so a claim already held still counts if the callback
    // declines. A listener without onTouchBegan gains no claim and so hears nothing of the touch's
    // later phases.
    const bool claimed = std::find(l.claimed.begin(), l.claimed.end(), touch) != l.claimed.end();
    if (l.onTouchBegan && l.onTouchBegan(touch, &event)) {
        l.claimed.push_back(touch);
        return true;
    }
    return claimed;
}

// A touch that began earlier: heard only by a listener that claimed it; its end drops the claim.
bool followTouch(EventListenerTouchOneByOne& l, Touch* touch, EventTouch& event) {
    auto claimedAt = std::find(l.claimed.begin(), l.claimed.end(), touch);
    if (claimedAt == l.claimed.end()) return false;
    switch (event.getEventCode()) {
    case EventTouch::EventCode::MOVED:
        if (l.onTouchMoved) l.onTouchMoved(touch, &event);
        break;
    case EventTouch::EventCode::ENDED:
        // The claim is dropped before the callback, because the callback could change the claimed
        // list and leave this iterator invalid.
        l.claimed.erase(claimedAt);
        if (l.onTouchEnded) l.onTouchEnded(touch, &event);
        break;
    case EventTouch::EventCode::CANCELLED:
        l.claimed.erase(claimedAt);
        if (l.onTouchCancelled) l.onTouchCancelled(touch, &event);
        break;
    // serveOneByOne sends BEGAN to offerTouch instead; the case is here to complete the switch.
    case EventTouch::EventCode::BEGAN:
        break;
    }
    return true;
}
} // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new EventListenerTouchOneByOne());
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return autoreleased(new EventListenerTouchAllAtOnce());
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return autoreleased(new EventListenerKeyboard());
}

EventDispatcher* EventDispatcher::getInstance() {
    static EventDispatcher dispatcher;
    return &dispatcher;
}

EventDispatcher::EventDispatcher() {
    // A node that is destroyed takes its listeners out of the list, so no registration outlives
    // the node it is bound to.
    Node::setDestroyHook(
        [](Node* node) { EventDispatcher::getInstance()->removeEventListenersForTarget(node); });
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    // Node, priority and serial are stored in the listener itself, so it can hold one registration
    // at a time. It must be removed before it can be added elsewhere.
    if (listener->registered_) {
        log("addEventListener: listener already registered; ignored");
        return;
    }
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    // Serials only grow, which lets sortedListeners put the latest registration first among
    // equals.
    listener->serial_ = nextSerial_++;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    // Zero is the value that scene-graph registration stores, so it is not accepted as a fixed
    // priority.
    if (listener->registered_ || priority == 0) {
        log("addEventListenerWithFixedPriority: already registered or priority 0; ignored");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listener->serial_ = nextSerial_++;
    listeners_.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i].get() == listener) {
            // The flags are cleared before the erase, which may release the last reference. A
            // dispatch already under way sees the cleared flag and skips the listener, and the
            // listener can be registered again later.
            listener->registered_ = false;
            listener->node_ = nullptr;
            listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    // The predicate also resets the listeners it matches, since others may still hold them after
    // the list lets go.
    std::erase_if(listeners_, [node](const RefPtr<EventListener>& l) {
        if (l->node_ != node) return false;
        l->registered_ = false;
        l->node_ = nullptr;
        return true;
    });
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
    listeners_.clear();
    // Fingers still down become unknown here: their moves and lifts are ignored until they begin
    // again.
    touches_.clear();
}

// Orders by group first, then by key within the group. Fixed priority -10 lands in group 0 and 3
// in group 2, with scene-graph listeners between them. The result holds its own references, so a
// listener removed by a callback stays alive until the caller is done with the list.
std::vector<RefPtr<EventListener>> EventDispatcher::sortedListeners(EventListener::Type type) {
    std::unordered_map<const Node*, size_t> order;
    size_t next = 0;
    // Without a root the order stays empty, so scene-graph listeners are left out and
    // fixed-priority ones are still served.
    if (root_) numberInDrawOrder(root_, order, next);
    struct Item {
        RefPtr<EventListener> listener;
        int group; // 0: negative fixed, 1: scene graph, 2: positive fixed
        long key;
    };
    std::vector<Item> items;
    for (const auto& l : listeners_) {
        if (l->getType() != type || !l->isEnabled()) continue;
        if (l->node_) {
            auto it = order.find(l->node_);
            // Served only while the node is in the running tree.
            if (it == order.end() || !l->node_->isRunning()) continue;
            // Negating the draw number puts the node drawn last first: numbers 2 and 5 become keys
            // -2 and -5, and -5 sorts lower.
            items.push_back({l, 1, -static_cast<long>(it->second)});
        } else {
            items.push_back({l, l->fixedPriority_ < 0 ? 0 : 2, l->fixedPriority_});
        }
    }
    // Listeners with the same fixed priority also tie on key, so they too are decided by serial,
    // latest first.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.key != b.key) return a.key < b.key;
        // Listeners of one node: the one registered last first.
        return a.listener->serial_ > b.listener->serial_;
    });
    std::vector<RefPtr<EventListener>> out;
    out.reserve(items.size());
    for (auto& i : items)
        out.push_back(std::move(i.listener));
    return out;
}

void EventDispatcher::dispatchTouches(EventTouch::EventCode code, const std::vector<int64_t>& ids,
                                      const std::vector<Vec2>& points) {
    // The vectors are read in pairs; surplus entries in the longer one are ignored.
    const size_t n = std::min(ids.size(), points.size());
    const bool ending = code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED;
    if (enabled_) {
        const std::vector<RefPtr<Touch>> touches = trackTouches(code, ids, points, n);
        if (!touches.empty()) {
            EventTouch event(code);
            const std::vector<Touch*> leftover = serveOneByOne(touches, event);
            // Stopping the event during the one-by-one round keeps the whole batch from the
            // all-at-once listeners.
            if (!leftover.empty() && !event.isStopped()) serveAllAtOnce(leftover, event);
        }
    }
    // Fingers lifted are forgotten (while input is off too), so their ids can begin again later.
    if (ending)
        for (size_t i = 0; i < n; ++i)
            forget(ids[i]);
}

// The result can be shorter than the event: repeated begins and unknown fingers are dropped. If
// three fingers move and one was never recorded, two touches come back.
std::vector<RefPtr<Touch>> EventDispatcher::trackTouches(EventTouch::EventCode code,
                                                         const std::vector<int64_t>& ids,
                                                         const std::vector<Vec2>& points, size_t n) {
    std::vector<RefPtr<Touch>> touches;
    for (size_t i = 0; i < n; ++i) {
        auto it = touches_.find(ids[i]);
        if (code == EventTouch::EventCode::BEGAN) {
            if (it != touches_.end()) continue; // a finger already down: ignore the repeat
            RefPtr<Touch> t(autoreleased(new Touch()));
            // The touch gets its id as an int, while the table stays keyed by the full 64-bit id.
            t->begin(static_cast<int>(ids[i]), points[i]);
            touches_[ids[i]] = t;
            touches.push_back(t);
        } else {
            if (it == touches_.end()) continue; // never began (or began while input was off)
            // Done for lifts and cancels as well, so listeners find the touch at its final
            // position.
            it->second->moveTo(points[i]);
            touches.push_back(it->second);
        }
    }
    return touches;
}

// Each touch goes down the listeners in order until a swallowing listener holds its claim (or the event is
// stopped); the touches no listener swallowed are left over for the all-at-once listeners.
std::vector<Touch*> EventDispatcher::serveOneByOne(const std::vector<RefPtr<Touch>>& touches,
                                                   EventTouch& event) {
    const EventTouch::EventCode code = event.getEventCode();
    std::vector<Touch*> leftover;
    // Sorted once for the event, so its touches all meet the same order. A one-by-one listener
    // registered by a callback is first served with the next event.
    const auto oneByOne = sortedListeners(EventListener::Type::TOUCH_ONE_BY_ONE);
    for (const RefPtr<Touch>& touch : touches) {
        bool swallowed = false;
        for (const auto& base : oneByOne) {
            // An earlier callback in this event may have removed the listener, though the sorted
            // copy still holds it.
            if (!base->isRegistered()) continue;
            auto* l = static_cast<EventListenerTouchOneByOne*>(base.get());
            const bool claimed = code == EventTouch::EventCode::BEGAN ? offerTouch(*l, touch.get(), event)
                                                                      : followTouch(*l, touch.get(), event);
            // Claiming alone does not end the walk: a listener that claims without swallowing
            // shares the touch with those after it, and the touch can still reach the all-at-once
            // listeners.
            if (claimed && l->isSwallowTouches()) {
                swallowed = true;
                break;
            }
            if (event.isStopped()) break;
        }
        if (!swallowed) leftover.push_back(touch.get());
    }
    return leftover;
}

void EventDispatcher::serveAllAtOnce(const std::vector<Touch*>& leftover, EventTouch& event) {
    const EventTouch::EventCode code = event.getEventCode();
    // Sorted anew after the one-by-one round, so an all-at-once listener registered during that
    // round already takes part in this event.
    for (const auto& base : sortedListeners(EventListener::Type::TOUCH_ALL_AT_ONCE)) {
        if (!base->isRegistered()) continue;
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(base.get());
        const auto& fn = code == EventTouch::EventCode::BEGAN   ? l->onTouchesBegan
                         : code == EventTouch::EventCode::MOVED ? l->onTouchesMoved
                         : code == EventTouch::EventCode::ENDED ? l->onTouchesEnded
                                                                : l->onTouchesCancelled;
        // The listeners share one batch: with three fingers and one swallowed, the callback runs
        // once with two touches.
        if (fn) fn(leftover, &event);
        if (event.isStopped()) break;
    }
}

// followTouch drops the claim of a listener that hears the end. This covers the others, such as
// one that was out of the running tree, or a lift while input was off.
void EventDispatcher::forget(int64_t id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    // Claims go before the table entry, because the iterator supplies the touch to look for and is
    // invalid after the erase.
    for (const auto& l : listeners_)
        if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
            std::erase(static_cast<EventListenerTouchOneByOne*>(l.get())->claimed, it->second.get());
    touches_.erase(it);
}

// A listener gets press and release back to back before the next one is served. The stop is
// checked after both, so stopping on the press still lets the same listener have its release.
void EventDispatcher::dispatchKey(KeyCode key) {
    if (!enabled_) return;
    EventKeyboard event(key);
    for (const auto& base : sortedListeners(EventListener::Type::KEYBOARD)) {
        if (!base->isRegistered()) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (l->onKeyPressed) l->onKeyPressed(key, &event);
        if (l->onKeyReleased) l->onKeyReleased(key, &event);
        if (event.isStopped()) break;
    }
}

// Sends the press alone; the matching release comes through dispatchKeyReleased.
void EventDispatcher::dispatchKeyPressed(KeyCode key) {
    if (!enabled_) return;
    EventKeyboard event(key);
    for (const auto& base : sortedListeners(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (!base->isRegistered() || !l->onKeyPressed) continue;
        l->onKeyPressed(key, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchKeyReleased(KeyCode key) {
    EventKeyboard event(key);
    // Listeners are sorted again for the release, so one registered while the key was down can
    // hear a release without having heard the press.
    for (const auto& base : sortedListeners(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        if (!base->isRegistered() || !l->onKeyReleased) continue;
        l->onKeyReleased(key, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchStick(Vec2 position) {
    // The event class needs a key code, and BACK is passed for any stick position. Handlers must
    // read the position and not the key.
    EventKeyboard event(KeyCode::BACK);
    for (const auto& base : sortedListeners(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        // Keyboard listeners without a stick handler are passed over, so key-only listeners need
        // nothing extra.
        if (!base->isRegistered() || !l->onStickMoved) continue;
        l->onStickMoved(position, &event);
        if (event.isStopped()) break;
    }
}

} // namespace eng
