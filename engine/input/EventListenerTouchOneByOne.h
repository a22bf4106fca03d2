#pragma once

#include "input/Event.h"
#include "input/EventListener.h"
#include "input/Touch.h"

#include <functional>
#include <vector>

namespace eng {

// Gets one touch at a time. A touch whose onTouchBegan returns true is claimed: this listener then
// gets its moves and its end; with swallowing on, no later listener sees it at all.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    /// The touches this listener has claimed and not yet seen end.
    std::vector<Touch*> claimed;

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

private:
    bool swallow_ = false;
};

} // namespace eng
