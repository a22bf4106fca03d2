#include "platform/sdl/SdlInput.h"

namespace eng {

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
    auto background = [&](bool goingAway) {
        if (goingAway == inBackground) return;
        inBackground = goingAway;
        simple(goingAway ? InputEvent::Kind::Background : InputEvent::Kind::Foreground);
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
        background(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        background(false);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (!quitSent) simple(InputEvent::Kind::Quit);
            quitSent = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            cancelMouse(0, 0);
            background(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            background(false);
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
            // A drag that loses the window would otherwise never end.
            cancelMouse(0, 0);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F11)
            simple(InputEvent::Kind::ToggleFullscreen);
        break;
    case SDL_KEYUP:
        // The back key acts when released, as a phone's does.
        if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)
            simple(InputEvent::Kind::KeyBack);
        break;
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
