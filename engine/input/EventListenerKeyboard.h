#pragma once

#include "base/Geometry.h"
#include "input/Event.h"
#include "input/EventListener.h"

#include <functional>

namespace eng {

// Gets key presses and releases, and a gamepad's left stick. The back key arrives as a press and a
// release together when it is let go; other keys as they go down and come up.
class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
    /// The stick's position, -1..1 on each axis, y up; (0, 0) at rest.
    std::function<void(Vec2, Event*)> onStickMoved;

protected:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

} // namespace eng
