#pragma once

#include "platform/ControlBindings.h"
#include "platform/Platform.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace eng {

// Turns SDL events into the engine's plain input events. Kept apart from the window so it can be fed
// hand-made SDL events in tests.
//
// Invariants: the left mouse button is finger 0 while it is held; each SDL finger id holds one engine touch
// id from finger down to finger up; mouse events SDL synthesises from touches are dropped, so a tap on a
// touch screen arrives once; Background and Foreground alternate, and the app is in the background while
// its window is minimised or has lost the focus (a restore without a minimise says nothing).
//
// Keys and gamepad buttons do what the bindings the game gives say (ControlBindings; none until it gives
// them). A key is pressed once when its first source goes down and released when the last lets go, and
// every held key is released (and the stick centred) when the focus goes, since the key-ups would be lost.
// A control bound to the back key acts on release. F11 (fullscreen) and a phone's back key are the
// window's own and bound to nothing. Gamepads come and go through SDL's game-controller events; the first
// left stick outside its dead zone steers.
class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Translates one SDL event; `windowSize` is the window in SDL window coordinates and `pixelRatio` the
    /// device pixels per window coordinate (1 unless the drawable is larger than the window).
    void translate(const SDL_Event& event, Size windowSize, float pixelRatio, std::vector<InputEvent>& out);
    /// What keys and gamepad buttons do from now on (held keys are let go first).
    void setBindings(ControlBindings table, std::vector<InputEvent>& out);
    /// The name a binding gives a key or button ("key a", "pad start"); empty for one SDL has no name for.
    static std::string keyName(SDL_Keycode sym);
    static std::string buttonName(Uint8 button);
    /// True when `control` names a key or gamepad button SDL knows.
    static bool knowsControl(const std::string& control);
    /// True while the left mouse button is down as finger 0.
    bool mouseHeld() const { return mouseDown; }

    /// Opens every gamepad already plugged in (SDL reports only later arrivals as events).
    void openGamepads();
    /// Closes every gamepad (before the subsystem goes).
    void closeGamepads();
    /// Gamepads open now.
    size_t gamepadCount() const { return gamepads.size(); }

private:
    // One family of SDL events each; translate picks the family.
    void windowEvent(const SDL_WindowEvent& window, float pixelRatio, std::vector<InputEvent>& out);
    void keyEvent(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out);
    void gamepadRemoved(SDL_JoystickID id, std::vector<InputEvent>& out);
    void gamepadButton(const SDL_ControllerButtonEvent& button, std::vector<InputEvent>& out);
    void gamepadAxis(const SDL_ControllerAxisEvent& axis, std::vector<InputEvent>& out);
    void mouseButton(const SDL_MouseButtonEvent& button, float pixelRatio, std::vector<InputEvent>& out);
    void mouseMotion(const SDL_MouseMotionEvent& motion, float pixelRatio, std::vector<InputEvent>& out);
    void fingerEvent(const SDL_TouchFingerEvent& t, Size windowSize, float pixelRatio,
                     std::vector<InputEvent>& out);

    static void emit(InputEvent::Kind kind, std::vector<InputEvent>& out);
    void quit(std::vector<InputEvent>& out);
    void updateBackground(std::vector<InputEvent>& out);
    void letGoOfEverything(std::vector<InputEvent>& out);
    void hold(InputKey key, int64_t source, bool down, std::vector<InputEvent>& out);
    /// A bound control going down or up: its key held or let go, or the back key on release.
    void control(const std::string& name, int64_t source, bool down, std::vector<InputEvent>& out);
    void releaseAll(std::vector<InputEvent>& out);
    void setStick(float x, float y, std::vector<InputEvent>& out);
    void steerStick(std::vector<InputEvent>& out);
    void openGamepad(int deviceIndex);
    bool idTaken(int64_t id) const;
    int64_t touchIdFor(SDL_FingerID finger);
    void touchEvent(InputEvent::Kind kind, int64_t id, float x, float y, std::vector<InputEvent>& out);

    ControlBindings bindings;
    bool mouseDown = false;
    bool inBackground = false;
    bool minimized = false;
    bool unfocused = false;
    bool appAway = false;                          // SDL's own background notice (phones)
    std::map<InputKey, std::set<int64_t>> holders; // key → the sources holding it down
    struct Pad {
        SDL_GameController* controller = nullptr;
        float x = 0, y = 0; // left stick, raw -1..1, y down
    };
    std::map<SDL_JoystickID, Pad> gamepads;
    float stickX = 0, stickY = 0; // as last reported, y up
    bool quitSent = false;
    std::map<SDL_FingerID, int64_t> fingers; // SDL finger → engine touch id, only while the finger is down
};

} // namespace eng
