// SDL events in, engine input events out: the mouse as finger 0, real fingers with their own ids, the
// touch-synthesised mouse ignored, and the window's lifecycle.
#include "platform/sdl/SdlInput.h"

#include <gtest/gtest.h>

#include <string>

namespace eng {
namespace {

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event window(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// "Began 0 (10,20)" per touch event, the kind's name alone for the others.
std::string describe(const std::vector<InputEvent>& events) {
    static const char* names[] = {"Began",      "Moved",      "Ended",   "Cancelled",        "Back",
                                  "Background", "Foreground", "Resized", "ToggleFullscreen", "Quit"};
    std::string s;
    for (const InputEvent& e : events) {
        if (!s.empty()) s += "; ";
        s += names[static_cast<int>(e.kind)];
        for (const DeviceTouch& t : e.touches)
            s += " " + std::to_string(t.id) + " (" + std::to_string(static_cast<int>(t.x)) + "," +
                 std::to_string(static_cast<int>(t.y)) + ")";
        if (e.kind == InputEvent::Kind::Resized)
            s += " " + std::to_string(e.width) + "x" + std::to_string(e.height);
    }
    return s;
}

struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::string expected;
    float pixelRatio = 1;
};

TEST(SdlInput, TranslatesEventSequences) {
    const Case cases[] = {
        {"mouse drag is finger 0",
         {mouseMotion(1, 1), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseMotion(15, 25),
          mouseButton(SDL_MOUSEBUTTONUP, 16, 26), mouseMotion(30, 30)},
         "Began 0 (10,20); Moved 0 (15,25); Ended 0 (16,26)"},
        {"window coordinates become device pixels",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseButton(SDL_MOUSEBUTTONUP, 10, 20)},
         "Began 0 (20,40); Ended 0 (20,40)",
         2},
        {"other buttons are not fingers",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT), mouseMotion(12, 22),
          mouseButton(SDL_MOUSEBUTTONUP, 10, 20, SDL_BUTTON_RIGHT)},
         ""},
        {"mouse events synthesised from touches are dropped, so a tap presses once",
         {finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f),
          mouseButton(SDL_MOUSEBUTTONDOWN, 320, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          mouseMotion(321, 241, SDL_TOUCH_MOUSEID), finger(SDL_FINGERUP, 77, 0.5f, 0.25f),
          mouseButton(SDL_MOUSEBUTTONUP, 320, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
         "Began 0 (320,240); Ended 0 (320,240)"},
        {"each finger keeps its own id; a freed id is reused",
         {finger(SDL_FINGERDOWN, 1001, 0.1f, 0.1f), finger(SDL_FINGERDOWN, 1002, 0.9f, 0.9f),
          finger(SDL_FINGERMOTION, 1002, 0.8f, 0.9f), finger(SDL_FINGERUP, 1001, 0.1f, 0.2f),
          finger(SDL_FINGERDOWN, 1003, 0.5f, 0.5f), finger(SDL_FINGERUP, 1002, 0.8f, 0.9f),
          finger(SDL_FINGERUP, 1003, 0.5f, 0.5f)},
         "Began 0 (64,96); Began 1 (576,864); Moved 1 (512,864); Ended 0 (64,192); Began 0 (320,480); "
         "Ended 1 (512,864); Ended 0 (320,480)"},
        {"a finger never shares the mouse's id",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5), finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f),
          mouseButton(SDL_MOUSEBUTTONUP, 5, 5), finger(SDL_FINGERUP, 9, 0.5f, 0.5f)},
         "Began 0 (5,5); Began 1 (320,480); Ended 0 (5,5); Ended 1 (320,480)"},
        {"motion or lift of an unknown finger says nothing",
         {finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f), finger(SDL_FINGERUP, 5, 0.5f, 0.5f)},
         ""},
        {"minimise and restore alternate; SDL's phone events are the same",
         {window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_MINIMIZED),
          window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_RESTORED),
          plain(SDL_APP_WILLENTERBACKGROUND), plain(SDL_APP_DIDENTERFOREGROUND)},
         "Background; Foreground; Background; Foreground"},
        {"a drag cut short by minimising is cancelled",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), window(SDL_WINDOWEVENT_MINIMIZED),
          mouseButton(SDL_MOUSEBUTTONUP, 10, 20)},
         "Began 0 (10,20); Cancelled 0 (0,0); Background"},
        {"closing the window quits once", {window(SDL_WINDOWEVENT_CLOSE), plain(SDL_QUIT)}, "Quit"},
        {"Esc is the back key when released; F11 toggles fullscreen once per press",
         {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_F11),
          key(SDL_KEYDOWN, SDLK_F11, 1), key(SDL_KEYUP, SDLK_F11), key(SDL_KEYUP, SDLK_a)},
         "Back; ToggleFullscreen"},
        {"a resize reports the new frame size",
         {window(SDL_WINDOWEVENT_SIZE_CHANGED, 720, 1280)},
         "Resized 720x1280"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlInput input;
        std::vector<InputEvent> out;
        for (const SDL_Event& e : c.events)
            input.translate(e, {640, 960}, c.pixelRatio, out);
        EXPECT_EQ(describe(out), c.expected);
    }
}

} // namespace
} // namespace eng
