#pragma once

#include <cstdint>

namespace eng {

// What a listener is told about the event it is handling.
class Event {
public:
    enum class Type : uint8_t { TOUCH, KEYBOARD };
    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    /// Serves no further listeners with this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

class EventTouch : public Event {
public:
    enum class EventCode : uint8_t { BEGAN, MOVED, ENDED, CANCELLED };
    explicit EventTouch(EventCode code) : Event(Type::TOUCH), code_(code) {}
    EventCode getEventCode() const { return code_; }

private:
    EventCode code_;
};

// The back key, and the desktop's keys and gamepad buttons (the platform folds arrows and WASD, and a
// gamepad's d-pad, into the four arrows).
enum class KeyCode : uint8_t {
    BACK,
    ESCAPE = BACK,
    LEFT_ARROW,
    RIGHT_ARROW,
    UP_ARROW,
    DOWN_ARROW,
    ENTER,
    SPACE,
    TAB,
    GAMEPAD_A,
    GAMEPAD_Y
};

class EventKeyboard : public Event {
public:
    explicit EventKeyboard(KeyCode key) : Event(Type::KEYBOARD), key_(key) {}
    KeyCode getKeyCode() const { return key_; }

private:
    KeyCode key_;
};

} // namespace eng
