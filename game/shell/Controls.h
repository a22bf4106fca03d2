#pragma once

#include "platform/ControlBindings.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The game's controls: which keys and gamepad buttons do what. One table, the one the README's
// "Controls" lists: arrows and WASD steer, Enter (or the gamepad's A) presses, Space (or A) the air
// strike, Tab (or Y) the formation, P, Esc and the gamepad's Start the back key. A player changes it in
// `controls.txt` in the save folder, one binding a line:
//
//   # a comment
//   key j = left          # j steers left too
//   key w = none          # w no longer steers
//   pad b = back
//
// A control is "key NAME" (a keyboard key as SDL names it, in lower case: a, left, return, keypad enter,
// escape, right shift) or "pad NAME" (a gamepad button: a, b, x, y, back, start, leftshoulder, dpup,
// dpleft, ...); an action is left, right, up, down, enter, space, tab, pad-a, pad-y, back or none.

namespace controls {

/// The controls before any settings file.
eng::ControlBindings defaults();

/// The name of the settings file in the save folder.
inline constexpr const char* kFileName = "controls.txt";

/// Applies the lines of a settings file (`text`, read from `fileName`) over `bindings`. A line that is
/// not a binding of a known control (`knows` says which controls exist) to an action is left out and
/// named in `problems` as "FILE:LINE: what is wrong"; the other lines still apply.
void apply(std::string_view text, const std::string& fileName,
           const std::function<bool(const std::string&)>& knows, eng::ControlBindings& bindings,
           std::vector<std::string>& problems);

/// The defaults with the save folder's settings file over them, when there is one (a missing file is no
/// problem; one that cannot be read, or is larger than a settings file can be, is named in `problems`).
eng::ControlBindings load(const std::string& saveDir, const std::function<bool(const std::string&)>& knows,
                          std::vector<std::string>& problems);

} // namespace controls
