#pragma once

#include "actors/Gun.h"

#include <functional>

namespace eng {
class Node;
class Sprite;
} // namespace eng

// What the captain and every survivor share: the gun, and two timed power-ups, the armour shell and the
// faster fire rate. Starting one switches it on, records its length and starts a timer of its own; the
// timer's end is handed to the actor's end callback, which switches the power-up off and removes the
// timer's sprite. A second start while one runs adds a second timer, and the first to end switches the
// power-up off.
struct SquadMember : Gun {
    SquadMember(Gun gun, int firstShellSeconds) : Gun(gun), shellDuration(firstShellSeconds) {}

    bool isShellActive = false;
    int shellDuration;        // seconds of the last shell started
    int speedUpDuration = 20; // seconds of the last faster fire rate started

    // The gun and the power-ups' fields, into an actor's state dump.
    void dumpSquadMember(nlohmann::json& out) const;

protected:
    using TimerEnd = std::function<void(eng::Node*)>;

    // The shell's shimmer on `body`, centred on the frame the body shows now (later frames do not move
    // it). `logFrameNames` logs the shimmer's frames.
    void startShell(eng::Sprite* body, int seconds, bool logFrameNames, TimerEnd onEnd);
    // `shell` is the shimmer whose timer ended.
    void endShell(eng::Node* shell);
    // Halves the fire interval and the reload; the timer is an invisible sprite under `owner`.
    void startFasterFireRate(eng::Node* owner, int seconds, TimerEnd onEnd);
    // `timer` is the sprite whose timer ended.
    void endFasterFireRate(eng::Node* timer);
};
