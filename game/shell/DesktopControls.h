#pragma once

#include "base/Geometry.h"
#include "input/Event.h"

namespace eng {
class Button;
class Node;
} // namespace eng

// Keyboard and gamepad play, made of the game's own touches so that no rule of the game changes.
//
// In a running battle the arrows (WASD, a d-pad) or the left stick hold a virtual finger a little ahead of
// the captain in the held direction, which the battle's touch handlers receive as a finger held and dragged
// along; letting go moves it onto the captain and lifts it, so he stops where he is. Space (or A) taps
// the special-skill button when it is charged, Tab (or Y) taps the squad button.
//
// On the menus, the shop, the achievements page and the battle's pause and results panels the arrows
// move a focus ring between the buttons a finger could press there, and Enter (or A) taps the one in the
// ring. The ring appears with the first key that uses it and stays while keys are in use. The back key is
// handled elsewhere (BackKey.h).

/// Registers the listener and the per-tick step (once; later calls do nothing unless a director reset
/// dropped them).
void installDesktopControls();

namespace desktop_controls {

/// The button in the focus ring, or null while no ring is shown.
eng::Button* focusedButton();
/// The ring's node (in the running scene while shown), or null.
eng::Node* focusRing();
/// True while the virtual finger is down on the battle.
bool steering();

} // namespace desktop_controls
