#pragma once

#include <functional>

namespace eng {
class Node;
class Sprite;
} // namespace eng

// Timer sprites for power-ups of fixed length, shared by the captain and the survivors. Each runs a
// timing action for `seconds` and then hands the timer sprite to `onEnd`, which undoes the power-up
// and removes the sprite.

// The armour shell's shimmer on `body`, centred on the frame the body shows now (later frames do not
// move it), timed by a move onto the place it already has. `logFrameNames` logs the shimmer's frames.
void startShellTimer(eng::Sprite* body, int seconds, bool logFrameNames,
                     std::function<void(eng::Node*)> onEnd);

// An invisible sprite under `owner` whose fade-out lasts `seconds`.
void startHiddenTimer(eng::Node* owner, int seconds, std::function<void(eng::Node*)> onEnd);
