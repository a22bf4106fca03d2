#pragma once

#include "platform/Platform.h"

#include <map>
#include <string>

namespace eng {

// What a key or a gamepad button does: hold one of the game's keys, or act as the back key (on release,
// as a phone's back key does).
struct ControlAction {
    bool back = false;
    InputKey key = InputKey::Left; // when not `back`
    bool operator==(const ControlAction&) const = default;
};

// Which control does what, by the control's name: "key NAME" for a keyboard key as SDL names it, in lower
// case ("key a", "key left", "key return", "key keypad enter"), "pad NAME" for a gamepad button as SDL's
// game-controller mapping names it ("pad a", "pad start", "pad dpleft"). The engine holds no table of its
// own: the game gives one to the backend, which reports every control through it and drops the rest.
class ControlBindings {
public:
    /// `control` does `action` from now on (whatever it did before).
    void bind(const std::string& control, ControlAction action) { table[control] = action; }
    /// `control` does nothing from now on.
    void unbind(const std::string& control) { table.erase(control); }
    /// What `control` does; nullptr when nothing.
    const ControlAction* find(const std::string& control) const {
        auto it = table.find(control);
        return it == table.end() ? nullptr : &it->second;
    }
    const std::map<std::string, ControlAction>& all() const { return table; }

private:
    std::map<std::string, ControlAction> table;
};

} // namespace eng
