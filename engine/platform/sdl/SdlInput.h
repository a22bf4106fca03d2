#pragma once

#include "platform/Platform.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

namespace eng {

// Turns SDL events into the engine's plain input events. Kept apart from the window so it can be fed
// hand-made SDL events in tests.
//
// Invariants: the left mouse button is finger 0 while it is held; each SDL finger id holds one engine touch
// id from finger down to finger up; mouse events SDL synthesises from touches are dropped, so a tap on a
// touch screen arrives once; Background and Foreground alternate (a restore without a minimise says nothing).
class SdlInput {
public:
    /// Translates one SDL event; `windowSize` is the window in SDL window coordinates and `pixelRatio` the
    /// device pixels per window coordinate (1 unless the drawable is larger than the window).
    void translate(const SDL_Event& event, Size windowSize, float pixelRatio, std::vector<InputEvent>& out);
    /// True while the left mouse button is down as finger 0.
    bool mouseHeld() const { return mouseDown; }

private:
    bool idTaken(int64_t id) const;
    int64_t touchIdFor(SDL_FingerID finger);
    void touchEvent(InputEvent::Kind kind, int64_t id, float x, float y, std::vector<InputEvent>& out);

    bool mouseDown = false;
    bool inBackground = false;
    bool quitSent = false;
    std::map<SDL_FingerID, int64_t> fingers; // SDL finger → engine touch id, only while the finger is down
};

} // namespace eng
