#include "platform/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// A left stick nearer the centre than this (of full travel) is at rest: worn sticks never quite centre.
constexpr float kDeadZone = 0.3f;

bool keyOf(SDL_Keycode sym, InputKey& key) {
    switch (sym) {
    case SDLK_LEFT:
    case SDLK_a:
        key = InputKey::Left;
        return true;
    case SDLK_RIGHT:
    case SDLK_d:
        key = InputKey::Right;
        return true;
    case SDLK_UP:
    case SDLK_w:
        key = InputKey::Up;
        return true;
    case SDLK_DOWN:
    case SDLK_s:
        key = InputKey::Down;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = InputKey::Enter;
        return true;
    case SDLK_SPACE:
        key = InputKey::Space;
        return true;
    case SDLK_TAB:
        key = InputKey::Tab;
        return true;
    default:
        return false;
    }
}

bool padKeyOf(Uint8 button, InputKey& key) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        key = InputKey::Left;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        key = InputKey::Right;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        key = InputKey::Up;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        key = InputKey::Down;
        return true;
    case SDL_CONTROLLER_BUTTON_A:
        key = InputKey::GamepadA;
        return true;
    case SDL_CONTROLLER_BUTTON_Y:
        key = InputKey::GamepadY;
        return true;
    default:
        return false;
    }
}

// Keyboard sources are their key codes (positive); a gamepad button is negative, unique per pad.
int64_t padSource(SDL_JoystickID pad, Uint8 button) {
    return -(static_cast<int64_t>(pad) * 64 + button) - 1;
}

} // namespace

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
    if (id < 0 || gamepads.count(id)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller) gamepads[id].controller = controller;
}

void SdlInput::hold(InputKey key, int64_t source, bool down, std::vector<InputEvent>& out) {
    std::set<int64_t>& by = holders[key];
    const bool wasHeld = !by.empty();
    if (down)
        by.insert(source);
    else
        by.erase(source);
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
    for (auto& [id, pad] : gamepads)
        pad.x = pad.y = 0;
    setStick(0, 0, out);
}

void SdlInput::setStick(float x, float y, std::vector<InputEvent>& out) {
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
        if (std::hypot(p.x, p.y) < kDeadZone) continue;
        setStick(p.x, p.y == 0 ? 0 : -p.y, out);
        return;
    }
    setStick(0, 0, out);
}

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

void SdlInput::translate(const SDL_Event& event, Size windowSize, float pixelRatio,
                         std::vector<InputEvent>& out) {
    auto simple = [&out](InputEvent::Kind kind) {
        InputEvent e;
        e.kind = kind;
        out.push_back(std::move(e));
    };
    auto background = [&] {
        const bool away = minimized || unfocused || appAway;
        if (away == inBackground) return;
        inBackground = away;
        simple(away ? InputEvent::Kind::Background : InputEvent::Kind::Foreground);
    };
    auto cancelMouse = [&](float x, float y) {
        if (!mouseDown) return;
        mouseDown = false;
        touchEvent(InputEvent::Kind::TouchesCancelled, 0, x, y, out);
    };

    switch (event.type) {
    case SDL_QUIT:
        if (!quitSent) simple(InputEvent::Kind::Quit);
        quitSent = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        appAway = true;
        background();
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        appAway = false;
        background();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (!quitSent) simple(InputEvent::Kind::Quit);
            quitSent = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: // a browser page that is no longer shown (another tab or app)
            cancelMouse(0, 0);
            releaseAll(out);
            minimized = true;
            background();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized = false;
            background();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            unfocused = false;
            background();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            InputEvent e;
            e.kind = InputEvent::Kind::Resized;
            e.width = static_cast<int>(static_cast<float>(event.window.data1) * pixelRatio);
            e.height = static_cast<int>(static_cast<float>(event.window.data2) * pixelRatio);
            out.push_back(std::move(e));
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A drag or a held key that loses the window would otherwise never end.
            cancelMouse(0, 0);
            releaseAll(out);
            unfocused = true;
            background();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        if (event.key.repeat != 0) break;
        InputKey key;
        if (event.key.keysym.sym == SDLK_F11)
            simple(InputEvent::Kind::ToggleFullscreen);
        else if (keyOf(event.key.keysym.sym, key))
            hold(key, event.key.keysym.sym, true, out);
        break;
    }
    case SDL_KEYUP: {
        // The back key acts when released, as a phone's does.
        const SDL_Keycode sym = event.key.keysym.sym;
        InputKey key;
        if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK || sym == SDLK_p)
            simple(InputEvent::Kind::KeyBack);
        else if (keyOf(sym, key))
            hold(key, sym, false, out);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        openGamepad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = gamepads.find(event.cdevice.which);
        if (it == gamepads.end()) break;
        if (it->second.controller) SDL_GameControllerClose(it->second.controller);
        gamepads.erase(it);
        for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            InputKey key;
            if (padKeyOf(b, key)) hold(key, padSource(event.cdevice.which, b), false, out);
        }
        steerStick(out);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        InputKey key;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
            if (!down) simple(InputEvent::Kind::KeyBack);
        } else if (padKeyOf(event.cbutton.button, key)) {
            hold(key, padSource(event.cbutton.which, event.cbutton.button), down, out);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const Uint8 axis = event.caxis.axis;
        if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) break;
        Pad& pad = gamepads[event.caxis.which];
        const float v = std::max(-1.0f, static_cast<float>(event.caxis.value) / 32767.0f);
        (axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.x : pad.y) = v;
        steerStick(out);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown)
            break;
        // A finger may already hold id 0; the mouse then waits for it to lift.
        if (idTaken(0)) break;
        mouseDown = true;
        touchEvent(InputEvent::Kind::TouchesBegan, 0, static_cast<float>(event.button.x) * pixelRatio,
                   static_cast<float>(event.button.y) * pixelRatio, out);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
        touchEvent(InputEvent::Kind::TouchesMoved, 0, static_cast<float>(event.motion.x) * pixelRatio,
                   static_cast<float>(event.motion.y) * pixelRatio, out);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown)
            break;
        mouseDown = false;
        touchEvent(InputEvent::Kind::TouchesEnded, 0, static_cast<float>(event.button.x) * pixelRatio,
                   static_cast<float>(event.button.y) * pixelRatio, out);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& t = event.tfinger;
        float x = t.x * windowSize.width * pixelRatio;
        float y = t.y * windowSize.height * pixelRatio;
        bool known = fingers.count(t.fingerId) != 0;
        if (event.type == SDL_FINGERDOWN) {
            if (known) break; // a repeated down for a finger already down says nothing new
            touchEvent(InputEvent::Kind::TouchesBegan, touchIdFor(t.fingerId), x, y, out);
        } else if (known) {
            int64_t id = fingers[t.fingerId];
            if (event.type == SDL_FINGERUP) {
                fingers.erase(t.fingerId);
                touchEvent(InputEvent::Kind::TouchesEnded, id, x, y, out);
            } else {
                touchEvent(InputEvent::Kind::TouchesMoved, id, x, y, out);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace eng
