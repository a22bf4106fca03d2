#pragma once

#include "input/Event.h"
#include "input/EventListener.h"

#include <functional>

namespace eng {

// Gets key presses and releases (the back key is the only key the platform reports).
class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

} // namespace eng
