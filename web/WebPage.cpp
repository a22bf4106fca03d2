// The page's entry points besides main(): what the page's script calls between ticks.

#include "Dumps.h"
#include "Harness.h"
#include "SaveNotice.h"

#include "assets/ArtSet.h"
#include "director/Director.h"
#include "platform/Platform.h"
#include "scene/Label.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A copy the caller frees (the page's script reads it and calls free).
char* copyOut(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // namespace

extern "C" {

/// The browser's back button or back gesture: the game's back key, with the next tick's input.
EMSCRIPTEN_KEEPALIVE void squadrun_back() {
    eng::InputEvent event;
    event.kind = eng::InputEvent::Kind::KeyBack;
    app::queueInputEvent(std::move(event));
}

/// The page lost its WebGL context: the game freezes as in the background, with the next tick's input.
EMSCRIPTEN_KEEPALIVE void squadrun_background() {
    eng::InputEvent event;
    event.kind = eng::InputEvent::Kind::Background;
    app::queueInputEvent(std::move(event));
}

/// Another tab plays now: the main loop stops for good, so this page neither ticks nor saves again.
EMSCRIPTEN_KEEPALIVE void squadrun_stop() {
    emscripten_pause_main_loop();
}

/// How the last copy of the save folder to the browser's storage went: why it failed, or "" when it got
/// there. The game's notice says so while it fails, as it does for a failed write on a desktop.
EMSCRIPTEN_KEEPALIVE void squadrun_storage_result(const char* failure) {
    app::setStorageFailure(failure ? failure : "");
}

/// The notice over the game (progress not being saved), or "" when none shows.
EMSCRIPTEN_KEEPALIVE char* squadrun_notice() {
    auto* label = dynamic_cast<eng::Label*>(eng::Director::getInstance()->getNotificationNode());
    return copyOut(label ? label->getString() : std::string());
}

/// The state dump now, as --dump-state writes it.
EMSCRIPTEN_KEEPALIVE char* squadrun_state() {
    return copyOut(app::jsonText(app::stateDump(app::currentTick())));
}

/// The scene dump now, as --dump-scene writes it.
EMSCRIPTEN_KEEPALIVE char* squadrun_scene() {
    return copyOut(app::jsonText(app::sceneDump(app::currentTick())));
}

/// The art set the game draws with (1, 2 or 3 texels per design unit), chosen at launch.
EMSCRIPTEN_KEEPALIVE int squadrun_art_scale() {
    return eng::artScaleInUse();
}

} // extern "C"
