/*
 * Translates SDL events into the engine's input events, appended to the caller's vector. Keys and
 * pad buttons are looked up by name in the binding table, the mouse and fingers become touches
 * with small ids, and the left sticks of the pads are merged into one. Held sources, touch ids,
 * the last stick position and the reasons for being in the background persist between calls, so an
 * event goes out only when the combined state changes. Changing the bindings or losing the window
 * first releases the held keys.
 */
#include "platform/sdl/SdlInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {
namespace {

// A left stick nearer the centre than this (of full travel) is at rest: worn sticks never quite centre.
constexpr float kDeadZone = 0.3f;

// Keyboard sources are their key codes (positive); a gamepad button is negative, unique per pad.
int64_t padSource(SDL_JoystickID pad, Uint8 button) {
    // Each pad gets a block of 64 numbers, and the final -1 keeps the first one off zero: pad 0
    // button 0 is -1, pad 1 button 3 is -68. Button numbers must stay below 64.
    return -(static_cast<int64_t>(pad) * 64 + button) - 1;
}

// Null becomes an empty string. The lambda takes unsigned char because std::tolower is undefined
// for negative values, which bytes of non-ASCII key names can be.
std::string lowerCase(const char* text) {
    std::string out = text ? text : "";
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

// Gives names such as "key space". A key SDL has no name for gives an empty string, which
// control() ignores.
std::string SdlInput::keyName(SDL_Keycode sym) {
    const std::string name = lowerCase(SDL_GetKeyName(sym));
    return name.empty() ? "" : "key " + name;
}

std::string SdlInput::buttonName(Uint8 button) {
    const std::string name =
        lowerCase(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
    return name.empty() ? "" : "pad " + name;
}

bool SdlInput::knowsControl(const std::string& control) {
    if (control.rfind("key ", 0) == 0) {
        const SDL_Keycode sym = SDL_GetKeyFromName(control.c_str() + 4);
        // SDL finds key names in any letter case, but bindings are looked up by the lower-case
        // name keyName() makes. The round trip therefore refuses "key Space", which would never
        // match a key press.
        return sym != SDLK_UNKNOWN && keyName(sym) == control;
    }
    if (control.rfind("pad ", 0) == 0)
        return SDL_GameControllerGetButtonFromString(control.c_str() + 4) != SDL_CONTROLLER_BUTTON_INVALID;
    return false;
}

void SdlInput::setBindings(ControlBindings table, std::vector<InputEvent>& out) {
    // This has to come before the table is replaced: a key's later release is looked up in the new
    // table, so an action held under the old one would stay held.
    releaseAll(out);
    bindings = std::move(table);
}

void SdlInput::control(const std::string& name, int64_t source, bool down, std::vector<InputEvent>& out) {
    const ControlAction* action = name.empty() ? nullptr : bindings.find(name);
    if (!action) return;
    // A back action keeps no held state and fires on release alone; other actions go through
    // hold(), which counts their sources.
    if (!action->back)
        hold(action->key, source, down, out);
    else if (!down)
        emit(InputEvent::Kind::KeyBack, out);
}

SdlInput::~SdlInput() {
    closeGamepads();
}

void SdlInput::closeGamepads() {
    for (auto& [id, pad] : gamepads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    gamepads.clear();
}

void SdlInput::openGamepads() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        openGamepad(i);
}

void SdlInput::openGamepad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Indices shift as devices come and go, so pads are kept by instance id, which later events
    // carry. A pad may be met both in openGamepads() and in its added event; the second time it is
    // skipped.
    if (id < 0 || gamepads.count(id)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller) gamepads[id].controller = controller;
}

// Several sources may hold one key. With two controls bound to it, the first down sends
// KeyPressed, the second down and the first up send nothing, and the last up sends KeyReleased.
void SdlInput::hold(InputKey key, int64_t source, bool down, std::vector<InputEvent>& out) {
    std::set<int64_t>& by = holders[key];
    const bool wasHeld = !by.empty();
    if (down)
        by.insert(source);
    else
        by.erase(source);
    // Nothing is sent unless the set went from empty to held or back. This also swallows the up of
    // a source that releaseAll() has already dropped.
    if (wasHeld == !by.empty()) return;
    InputEvent e;
    e.kind = wasHeld ? InputEvent::Kind::KeyReleased : InputEvent::Kind::KeyPressed;
    e.key = key;
    out.push_back(std::move(e));
}

void SdlInput::releaseAll(std::vector<InputEvent>& out) {
    for (auto& [key, by] : holders) {
        if (by.empty()) continue;
        by.clear();
        InputEvent e;
        e.kind = InputEvent::Kind::KeyReleased;
        e.key = key;
        out.push_back(std::move(e));
    }
    // The stored positions are cleared too; otherwise an event from another pad would make
    // steerStick() bring back the old tilt.
    for (auto& [id, pad] : gamepads)
        pad.x = pad.y = 0;
    setStick(0, 0, out);
}

void SdlInput::setStick(float x, float y, std::vector<InputEvent>& out) {
    // Exact comparison is enough to drop repeats, such as the stream of (0, 0) from a stick
    // trembling inside the dead zone.
    if (x == stickX && y == stickY) return;
    stickX = x;
    stickY = y;
    InputEvent e;
    e.kind = InputEvent::Kind::Stick;
    e.stickX = x;
    e.stickY = y;
    out.push_back(std::move(e));
}

void SdlInput::steerStick(std::vector<InputEvent>& out) {
    // The first stick off its rest steers; the others wait.
    for (const auto& [id, p] : gamepads) {
        // The dead zone is round: (0.2, 0.2) has length 0.28 and rests, (0.25, 0.25) has 0.35 and
        // steers. The value is passed on unscaled, so it starts at about 0.3 rather than at 0.
        if (std::hypot(p.x, p.y) < kDeadZone) continue;
        // SDL's y axis grows downwards and ours upwards. The zero case avoids sending a negative
        // zero.
        setStick(p.x, p.y == 0 ? 0 : -p.y, out);
        return;
    }
    setStick(0, 0, out);
}

// The mouse acts as touch 0, so it shares the id space with the fingers.
bool SdlInput::idTaken(int64_t id) const {
    if (mouseDown && id == 0) return true;
    for (const auto& entry : fingers)
        if (entry.second == id) return true;
    return false;
}

int64_t SdlInput::touchIdFor(SDL_FingerID finger) {
    auto it = fingers.find(finger);
    if (it != fingers.end()) return it->second;
    // The lowest free id, so a phone's first finger is 0 as it is on the device and ids stay small however
    // many taps a run makes.
    int64_t id = 0;
    // If fingers hold 0 and 1 and the first lifts, the next finger gets 0 while the other keeps 1.
    // With the mouse button down, the first finger gets 1.
    while (idTaken(id))
        ++id;
    fingers.emplace(finger, id);
    return id;
}

void SdlInput::touchEvent(InputEvent::Kind kind, int64_t id, float x, float y, std::vector<InputEvent>& out) {
    InputEvent e;
    e.kind = kind;
    e.touches.push_back(DeviceTouch{id, x, y});
    out.push_back(std::move(e));
}

void SdlInput::emit(InputEvent::Kind kind, std::vector<InputEvent>& out) {
    InputEvent e;
    e.kind = kind;
    out.push_back(std::move(e));
}

void SdlInput::quit(std::vector<InputEvent>& out) {
    // Closing the last window makes SDL send both a close event and SDL_QUIT; only the first is
    // passed on.
    if (!quitSent) emit(InputEvent::Kind::Quit, out);
    quitSent = true;
}

void SdlInput::updateBackground(std::vector<InputEvent>& out) {
    // The three reasons are independent. Minimising and then losing focus sends one Background,
    // and restoring sends no Foreground until focus is back as well.
    const bool away = minimized || unfocused || appAway;
    if (away == inBackground) return;
    inBackground = away;
    emit(away ? InputEvent::Kind::Background : InputEvent::Kind::Foreground, out);
}

// A drag or a held key that loses the window would otherwise never end.
void SdlInput::letGoOfEverything(std::vector<InputEvent>& out) {
    if (mouseDown) {
        // With the flag cleared, mouseButton() ignores the button's later release, so the touch
        // does not end twice. The cancel carries no real position.
        mouseDown = false;
        touchEvent(InputEvent::Kind::TouchesCancelled, 0, 0, 0, out);
    }
    releaseAll(out);
}

void SdlInput::translate(const SDL_Event& event, Size windowSize, float pixelRatio,
                         std::vector<InputEvent>& out) {
    switch (event.type) {
    case SDL_QUIT:
        quit(out);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        appAway = event.type == SDL_APP_WILLENTERBACKGROUND;
        updateBackground(out);
        break;
    case SDL_WINDOWEVENT:
        windowEvent(event.window, pixelRatio, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyEvent(event.key, out);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device SDL puts the device index in this field; for a removed one, below,
        // the instance id.
        openGamepad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        gamepadRemoved(event.cdevice.which, out);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        gamepadButton(event.cbutton, out);
        break;
    case SDL_CONTROLLERAXISMOTION:
        gamepadAxis(event.caxis, out);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseButton(event.button, pixelRatio, out);
        break;
    case SDL_MOUSEMOTION:
        mouseMotion(event.motion, pixelRatio, out);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        fingerEvent(event.tfinger, windowSize, pixelRatio, out);
        break;
    default:
        break;
    }
}

void SdlInput::windowEvent(const SDL_WindowEvent& window, float pixelRatio, std::vector<InputEvent>& out) {
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        quit(out);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: // a browser page that is no longer shown (another tab or app)
        // Letting go comes first so that the releases reach the game before the Background event.
        letGoOfEverything(out);
        minimized = true;
        updateBackground(out);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimized = false;
        updateBackground(out);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        unfocused = false;
        updateBackground(out);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        letGoOfEverything(out);
        unfocused = true;
        updateBackground(out);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        InputEvent e;
        e.kind = InputEvent::Kind::Resized;
        // SDL reports window units, the event carries device pixels: 801 at a ratio of 1.5 becomes
        // 1,201, with the fraction cut off.
        e.width = static_cast<int>(static_cast<float>(window.data1) * pixelRatio);
        e.height = static_cast<int>(static_cast<float>(window.data2) * pixelRatio);
        out.push_back(std::move(e));
        break;
    }
    default:
        break;
    }
}

void SdlInput::keyEvent(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool down = key.type == SDL_KEYDOWN;
    // Without this, holding F11 would keep toggling fullscreen, and a key still down after
    // releaseAll() would press itself again.
    if (down && key.repeat != 0) return;
    // The window's own keys: fullscreen, and a phone's back key (on release, as a phone acts on it).
    if (sym == SDLK_F11) {
        if (down) emit(InputEvent::Kind::ToggleFullscreen, out);
        return;
    }
    if (sym == SDLK_AC_BACK) {
        if (!down) emit(InputEvent::Kind::KeyBack, out);
        return;
    }
    control(keyName(sym), sym, down, out);
}

// The pad's buttons it held are let go and the stick passes to the next pad off its rest.
void SdlInput::gamepadRemoved(SDL_JoystickID id, std::vector<InputEvent>& out) {
    auto it = gamepads.find(id);
    if (it == gamepads.end()) return;
    if (it->second.controller) SDL_GameControllerClose(it->second.controller);
    gamepads.erase(it);
    // Which buttons were down is not recorded per pad, so each bound one is released and hold()
    // ignores those not held. Going through control() instead would send KeyBack for a button
    // bound to back.
    for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const ControlAction* action = bindings.find(buttonName(b));
        if (action && !action->back) hold(action->key, padSource(id, b), false, out);
    }
    steerStick(out);
}

void SdlInput::gamepadButton(const SDL_ControllerButtonEvent& button, std::vector<InputEvent>& out) {
    control(buttonName(button.button), padSource(button.which, button.button),
            button.type == SDL_CONTROLLERBUTTONDOWN, out);
}

void SdlInput::gamepadAxis(const SDL_ControllerAxisEvent& axis, std::vector<InputEvent>& out) {
    if (axis.axis != SDL_CONTROLLER_AXIS_LEFTX && axis.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // Each event brings one axis, so the other half of the position is remembered in the pad.
    Pad& pad = gamepads[axis.which];
    // The range is lopsided: -32,768 / 32,767 falls just below -1 and is clamped.
    const float v = std::max(-1.0f, static_cast<float>(axis.value) / 32767.0f);
    (axis.axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.x : pad.y) = v;
    steerStick(out);
}

void SdlInput::mouseButton(const SDL_MouseButtonEvent& button, float pixelRatio,
                           std::vector<InputEvent>& out) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // SDL also makes mouse events out of touches; those are skipped because fingerEvent() reports
    // the finger itself. The last test drops the release of a press that was refused or cancelled.
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT || mouseDown == down) return;
    // A finger may already hold id 0; the mouse then waits for it to lift.
    if (down && idTaken(0)) return;
    mouseDown = down;
    touchEvent(down ? InputEvent::Kind::TouchesBegan : InputEvent::Kind::TouchesEnded, 0,
               static_cast<float>(button.x) * pixelRatio, static_cast<float>(button.y) * pixelRatio, out);
}

void SdlInput::mouseMotion(const SDL_MouseMotionEvent& motion, float pixelRatio,
                           std::vector<InputEvent>& out) {
    if (motion.which == SDL_TOUCH_MOUSEID || !mouseDown) return;
    touchEvent(InputEvent::Kind::TouchesMoved, 0, static_cast<float>(motion.x) * pixelRatio,
               static_cast<float>(motion.y) * pixelRatio, out);
}

void SdlInput::fingerEvent(const SDL_TouchFingerEvent& t, Size windowSize, float pixelRatio,
                           std::vector<InputEvent>& out) {
    // Finger positions are fractions of the window: 0.5 across a window 640 wide at a ratio of 2
    // is pixel 640.
    const float x = t.x * windowSize.width * pixelRatio;
    const float y = t.y * windowSize.height * pixelRatio;
    auto known = fingers.find(t.fingerId);
    if (t.type == SDL_FINGERDOWN) {
        // A repeated down for a finger already down says nothing new.
        if (known == fingers.end())
            touchEvent(InputEvent::Kind::TouchesBegan, touchIdFor(t.fingerId), x, y, out);
        return;
    }
    if (known == fingers.end()) return;
    // The id is copied out because erasing the entry invalidates the iterator.
    const int64_t id = known->second;
    if (t.type == SDL_FINGERUP) {
        fingers.erase(known);
        touchEvent(InputEvent::Kind::TouchesEnded, id, x, y, out);
    } else {
        touchEvent(InputEvent::Kind::TouchesMoved, id, x, y, out);
    }
}

} // namespace eng
