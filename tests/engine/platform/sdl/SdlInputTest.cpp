// SDL events in, engine input events out: the mouse as finger 0, real fingers with their own ids, the
// touch-synthesised mouse ignored, the window's lifecycle, and keys and buttons through the bindings.
#include "platform/sdl/SdlInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace eng {
namespace {

// Builds on a zeroed event, so fields that are not set here read 0. The default `which` of 0
// stands for a real mouse; passing SDL_TOUCH_MOUSEID marks the event as one SDL made up from a
// touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The event carries no button state (`state` stays 0), so whether a motion is part of a drag can
// only come from the button events translated before it.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, not pixels: in the 640x960 frame used
// below, (0.5, 0.25) is pixel (320,240).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The two data fields hold the new width and height for a size change; the other window events
// used here leave them at 0.
SDL_Event window(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

// Only the key code is filled in and the scancode stays unknown, so these events can be told apart
// by key code alone. A non-zero `repeat` marks the system's auto-repeat of a held key.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// `pad` is a joystick instance id. No such controller is opened for the table's events; the id is
// just a number in the event.
SDL_Event padButton(Uint32 type, SDL_JoystickID pad, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    return e;
}

// Raw values run from -32768 to 32767 and SDL's y axis grows downwards, so a full push up is
// -32768.
SDL_Event padAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// For events whose type says everything, such as SDL_QUIT and the phone's background and
// foreground events.
SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// "Began 0 (10,20)" per touch event, the kind's name alone for the others.
std::string describe(const std::vector<InputEvent>& events) {
    // Indexed by the number of InputEvent::Kind, so the strings must stay in the enum's order; a
    // kind inserted there needs its name at the same place here.
    static const char* names[] = {"Began",      "Moved",      "Ended",   "Cancelled",        "Back",
                                  "Background", "Foreground", "Resized", "ToggleFullscreen", "Quit",
                                  "Press",      "Release",    "Stick"};
    // Indexed by InputKey in the same way; the last two are the gamepad's A and Y buttons, not
    // keyboard letters.
    static const char* keys[] = {"Left", "Right", "Up", "Down", "Enter", "Space", "Tab", "A", "Y"};
    std::string s;
    for (const InputEvent& e : events) {
        if (!s.empty()) s += "; ";
        s += names[static_cast<int>(e.kind)];
        // Positions are cut to whole pixels, not rounded. An event without touches adds nothing
        // after its name.
        for (const DeviceTouch& t : e.touches)
            s += " " + std::to_string(t.id) + " (" + std::to_string(static_cast<int>(t.x)) + "," +
                 std::to_string(static_cast<int>(t.y)) + ")";
        if (e.kind == InputEvent::Kind::Resized)
            s += " " + std::to_string(e.width) + "x" + std::to_string(e.height);
        if (e.kind == InputEvent::Kind::KeyPressed || e.kind == InputEvent::Kind::KeyReleased)
            s += std::string(" ") + keys[static_cast<int>(e.key)];
        // One decimal tells rest, half and full deflection apart. The result is compared as text,
        // and a negative zero would print as "-0.0", so a resting axis has to be a plain zero to
        // match "0.0".
        if (e.kind == InputEvent::Kind::Stick) {
            // Deflections within -1 to 1 need at most 10 characters, as in " -1.0,-1.0"; snprintf
            // would cut anything longer rather than overrun the buffer.
            char xy[32];
            std::snprintf(xy, sizeof xy, " %.1f,%.1f", static_cast<double>(e.stickX),
                          static_cast<double>(e.stickY));
            s += xy;
        }
    }
    return s;
}

// A table like the one the game gives (the game's own is tested with the game): arrows, WASD and the
// d-pad steer, Return, Space, Tab, A and Y press, Esc, P and Start are the back key.
ControlBindings gameLike() {
    ControlBindings b;
    // Left has three controls on purpose: the shared-direction case holds all of them at once and
    // expects a single press and a single release.
    const std::pair<const char*, InputKey> keys[] = {
        {"key left", InputKey::Left},   {"key a", InputKey::Left},  {"pad dpleft", InputKey::Left},
        {"key right", InputKey::Right}, {"key d", InputKey::Right}, {"key up", InputKey::Up},
        {"key w", InputKey::Up},        {"pad dpup", InputKey::Up}, {"key return", InputKey::Enter},
        {"key space", InputKey::Space}, {"key tab", InputKey::Tab}, {"pad a", InputKey::GamepadA},
        {"pad y", InputKey::GamepadY}};
    // The first value of ControlAction is false for a control that presses and releases an
    // InputKey. The back controls below pass true and name no key, and yield one Back when let go.
    for (const auto& [control, key] : keys)
        b.bind(control, ControlAction{false, key});
    for (const char* back : {"key escape", "key p", "pad start"})
        b.bind(back, ControlAction{true});
    return b;
}

// Takes the table by value, so a caller's own copy is still usable afterwards. Events that
// setBindings puts in the list are dropped; the callers bind a new SdlInput before it has
// translated anything, so no key is held yet.
void bindTo(SdlInput& input, ControlBindings bindings = gameLike()) {
    std::vector<InputEvent> none;
    input.setBindings(std::move(bindings), none);
}

// One sequence for one fresh SdlInput, with the whole output as describe() writes it. `pixelRatio`
// is device pixels per window unit: at 2, a click at (10,20) comes out at (20,40).
struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::string expected;
    float pixelRatio = 1;
};

TEST(SdlInput, TranslatesEventSequences) {
    // Two sequences worth tracing. Finger 1001 gets id 0 and 1002 gets 1; lifting 1001 frees 0, so
    // 1003 gets 0 while 1002 keeps 1. With focus lost, then minimised, then restored, then focus
    // gained, only the first and last events say anything, because the background lasts until both
    // causes are gone. On the way there, held keys are released, the stick is centred and touches
    // are cancelled before Background is reported. A cancelled touch reads (0,0), and its later
    // button release yields nothing.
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
        {"losing the focus is going to the background; a click back in is coming back",
         {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_FOCUS_LOST),
          window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         "Background; Foreground"},
        {"minimised and unfocused: back only when restored and focused",
         {window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MINIMIZED),
          window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         "Background; Foreground"},
        {"arrows, WASD and the d-pad are one direction, pressed by the first and released by the last",
         {key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYDOWN, SDLK_LEFT, 1),
          padButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_DPAD_LEFT), key(SDL_KEYUP, SDLK_LEFT),
          key(SDL_KEYUP, SDLK_a), padButton(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
          key(SDL_KEYDOWN, SDLK_w), key(SDL_KEYUP, SDLK_w)},
         "Press Left; Release Left; Press Up; Release Up"},
        {"Enter, Space, Tab, A and Y; P, Esc and Start are the back key on release",
         {key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN), key(SDL_KEYDOWN, SDLK_SPACE),
          key(SDL_KEYDOWN, SDLK_TAB), padButton(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_A),
          padButton(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_Y), key(SDL_KEYDOWN, SDLK_p),
          key(SDL_KEYUP, SDLK_p), padButton(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_START),
          padButton(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_START), key(SDL_KEYUP, SDLK_ESCAPE)},
         "Press Enter; Release Enter; Press Space; Press Tab; Press A; Press Y; Back; Back; Back"},
        {"losing the focus lets go of every held key and centres the stick",
         {key(SDL_KEYDOWN, SDLK_RIGHT), padAxis(2, SDL_CONTROLLER_AXIS_LEFTX, 32767),
          window(SDL_WINDOWEVENT_FOCUS_LOST), key(SDL_KEYUP, SDLK_RIGHT)},
         "Press Right; Stick 1.0,0.0; Release Right; Stick 0.0,0.0; Background"},
        {"the left stick is y up, at rest inside its dead zone; other axes say nothing",
         {padAxis(2, SDL_CONTROLLER_AXIS_LEFTY, -32768), padAxis(2, SDL_CONTROLLER_AXIS_LEFTY, -16000),
          padAxis(2, SDL_CONTROLLER_AXIS_LEFTY, -5000), padAxis(2, SDL_CONTROLLER_AXIS_RIGHTX, 32767)},
         "Stick 0.0,1.0; Stick 0.0,0.5; Stick 0.0,0.0"},
        {"a resize reports the new frame size",
         {window(SDL_WINDOWEVENT_SIZE_CHANGED, 720, 1280)},
         "Resized 720x1280"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held keys, touch ids and the background state live on between events, so each case needs
        // an input of its own.
        SdlInput input;
        bindTo(input);
        std::vector<InputEvent> out;
        // All events of a case add to the same list, so an event that should be ignored shows up
        // as extra text if it is not.
        for (const SDL_Event& e : c.events)
            input.translate(e, {640, 960}, c.pixelRatio, out);
        EXPECT_EQ(describe(out), c.expected);
    }
}

// The bindings are all the keys and buttons do: a key bound anew steers, an unbound one is silent, a
// button bound to the back key acts on release; F11 and a phone's back key are the window's own.
TEST(SdlInput, KeysAndButtonsDoWhatTheBindingsSay) {
    // Starts from the full table, so "key left" still steers left while "key j" is added and "key
    // a" is taken away.
    ControlBindings b = gameLike();
    b.bind("key j", ControlAction{false, InputKey::Left});
    b.bind("pad b", ControlAction{true});
    b.unbind("key a");
    SdlInput input;
    bindTo(input, b);
    std::vector<InputEvent> out;
    // The A key's press and release must leave no trace. SDLK_AC_BACK and F11 are in no binding,
    // yet they give the last Back and the ToggleFullscreen.
    for (const SDL_Event& e :
         {key(SDL_KEYDOWN, SDLK_j), key(SDL_KEYUP, SDLK_j), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_a),
          padButton(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_B),
          padButton(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_B), key(SDL_KEYUP, SDLK_AC_BACK),
          key(SDL_KEYDOWN, SDLK_F11)})
        input.translate(e, {640, 960}, 1, out);
    EXPECT_EQ(describe(out), "Press Left; Release Left; Back; Back; ToggleFullscreen");

    // Without bindings no key or button does anything of the game's.
    SdlInput bare;
    // The list still holds the events of the first half, and translate only adds to it.
    out.clear();
    // Under gameLike() these three would give a press of Left and two Backs, so an empty result
    // shows that the effects come from the bindings alone.
    for (const SDL_Event& e : {key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYUP, SDLK_ESCAPE),
                               padButton(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_START)})
        bare.translate(e, {640, 960}, 1, out);
    EXPECT_EQ(describe(out), "");
}

// The names bindings use are SDL's, lower case; names SDL does not know are not controls.
TEST(SdlInput, ControlNames) {
    EXPECT_EQ(SdlInput::keyName(SDLK_a), "key a");
    EXPECT_EQ(SdlInput::keyName(SDLK_KP_ENTER), "key keypad enter");
    EXPECT_EQ(SdlInput::buttonName(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "pad dpleft");
    // Only the first word names the device; the rest, spaces included, is SDL's name for the key
    // or button, as in "key right shift".
    for (const char* known : {"key a", "key left", "key return", "key keypad enter", "key right shift",
                              "pad start", "pad dpup", "pad leftshoulder"})
        EXPECT_TRUE(SdlInput::knowsControl(known)) << known;
    // Covers a missing name, an empty one, a misspelling, upper case, a button name SDL does not
    // use and a device that is neither "key" nor "pad".
    for (const char* unknown : {"key", "key ", "key lft", "key A", "pad", "pad select", "mouse left", ""})
        EXPECT_FALSE(SdlInput::knowsControl(unknown)) << unknown;
}

// SDL's virtual joystick, opened as a game controller: plugging it in opens it, its stick and buttons
// arrive as the engine's keys and stick, and unplugging it lets go of what it held.
TEST(SdlInput, AVirtualGamepadIsHotPluggedAndHeard) {
    // SDL 2 returns 0 on success. The game controller subsystem brings up the joystick and event
    // subsystems too, which the virtual device and the polling below need.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SdlInput input;
    bindTo(input);
    std::vector<InputEvent> out;
    auto pump = [&] {
        // Setting a virtual axis or button only stores its value; the update compares it with the
        // last known state and queues the events that the loop then drains.
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            input.translate(e, {640, 960}, 1, out);
    };
    // Drains whatever the start-up queued, before the virtual pad is attached.
    pump();
    // Asks for the full set of controller axes and buttons and no hats, so the d-pad is made of
    // buttons. The result is a device index, negative on failure.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    EXPECT_EQ(input.gamepadCount(), 1u);
    // SDL finds a joystick by instance id only once it is open, so a non-null result also shows
    // that `input` opened the pad during the pump. The instance id is not the device index.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    // A must be seen while it is down: pressed and released between two updates, it would look
    // unchanged and give no event.
    pump();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    pump();
    // The stick is still fully left and d-pad up still held here, so the final "Stick 0.0,0.0;
    // Release Up" can only come from the unplugging.
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(input.gamepadCount(), 0u);
    EXPECT_EQ(describe(out), "Stick -1.0,0.0; Press A; Release A; Press Up; Stick 0.0,0.0; Release Up");
    // Balances the SDL_InitSubSystem at the top. `input` is still alive here, but its gamepad
    // count has already dropped to 0.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace
} // namespace eng
