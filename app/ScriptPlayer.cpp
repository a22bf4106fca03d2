/*
 * Plays an input script back tick by tick, turning its commands into input events in device
 * pixels. eventsForTick moves one cursor forward, so the commands must be sorted by tick and ticks
 * asked for in rising order. A tap or a single key press goes down in one tick and is lifted by
 * the call for the next. outputsForTick reads the range of commands that eventsForTick last
 * played, so it must be called after it with the same tick.
 */
#include "ScriptPlayer.h"

#include "director/View.h"

namespace app {

namespace {

using Kind = ScriptCommand::Kind;
using EventKind = eng::InputEvent::Kind;

// y runs up in the script and down in device pixels, so it is subtracted from the canvas's bottom
// edge: with scale 2, originX 0 and bottom 960, the point 320, 200 lands on 640, 560.
eng::DeviceTouch toDevice(int64_t finger, double x, double y, ScriptPlayer::Mapping map) {
    eng::DeviceTouch touch;
    touch.id = finger;
    touch.x = static_cast<float>(map.originX + x * map.scale);
    touch.y = static_cast<float>(map.bottom - y * map.scale);
    return touch;
}

// Adds a touch to the last event when it is of the same kind, else starts a new event.
void addTouch(std::vector<eng::InputEvent>& out, size_t firstOfTick, EventKind kind, eng::DeviceTouch touch) {
    // The firstOfTick test keeps a touch from joining an event that was already in `out` before
    // this call.
    if (out.size() > firstOfTick && out.back().kind == kind) {
        out.back().touches.push_back(touch);
        return;
    }
    eng::InputEvent event;
    event.kind = kind;
    event.touches.push_back(touch);
    out.push_back(std::move(event));
}

void addKey(std::vector<eng::InputEvent>& out, EventKind kind, uint8_t key) {
    eng::InputEvent event;
    event.kind = kind;
    event.key = static_cast<eng::InputKey>(key);
    out.push_back(std::move(event));
}

void addPlain(std::vector<eng::InputEvent>& out, EventKind kind) {
    eng::InputEvent event;
    event.kind = kind;
    out.push_back(std::move(event));
}

} // namespace

ScriptPlayer::ScriptPlayer(InputScript s) : script(std::move(s)) {}

void ScriptPlayer::eventsForTick(int64_t tick, float scale, float frameHeight,
                                 std::vector<eng::InputEvent>& out) {
    eventsForTick(tick, Mapping{scale, 0, frameHeight}, out);
}

void ScriptPlayer::eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& out) {
    const eng::Rect canvas = view.getCanvasRect();
    eventsForTick(tick, Mapping{view.getScale(), canvas.origin.x, canvas.getMaxY()}, out);
}

void ScriptPlayer::eventsForTick(int64_t tick, Mapping map, std::vector<eng::InputEvent>& out) {
    const size_t firstOfTick = out.size();
    // Lifts go out ahead of the tick's own commands. The point is kept in script units and mapped
    // again, so it follows a view that changed since the tap.
    if (!tapsToLift.empty() && tapsLiftTick == tick) {
        for (const auto& up : tapsToLift)
            addTouch(out, firstOfTick, EventKind::TouchesEnded, toDevice(up.finger, up.x, up.y, map));
    }
    // A tap lifts at the very next tick only; a tick that was skipped drops it with the rest.
    tapsToLift.clear();
    if (keysLiftTick == tick)
        for (uint8_t key : keysToLift)
            addKey(out, EventKind::KeyReleased, key);
    keysToLift.clear();

    // Commands of ticks that were passed over are dropped unplayed, their dumps and screenshots
    // included.
    while (cursor < script.commands.size() && script.commands[cursor].tick < tick)
        ++cursor;
    tickBegin = cursor;
    tickPlayed = tick;
    for (; cursor < script.commands.size() && script.commands[cursor].tick == tick; ++cursor) {
        const ScriptCommand& c = script.commands[cursor];
        switch (c.kind) {
        case Kind::Down:
            addTouch(out, firstOfTick, EventKind::TouchesBegan, toDevice(c.finger, c.x, c.y, map));
            break;
        case Kind::Move:
            addTouch(out, firstOfTick, EventKind::TouchesMoved, toDevice(c.finger, c.x, c.y, map));
            break;
        case Kind::Up:
            addTouch(out, firstOfTick, EventKind::TouchesEnded, toDevice(c.finger, c.x, c.y, map));
            break;
        case Kind::Cancel:
            addTouch(out, firstOfTick, EventKind::TouchesCancelled, toDevice(c.finger, c.x, c.y, map));
            break;
        case Kind::Tap: {
            // Every tap takes a new finger number, so several taps in one tick stay separate
            // touches.
            int64_t finger = nextTapFinger--;
            addTouch(out, firstOfTick, EventKind::TouchesBegan, toDevice(finger, c.x, c.y, map));
            tapsToLift.push_back({finger, c.x, c.y});
            // One tick serves the whole list, because the list was emptied at the start of this
            // call and holds only this tick's taps.
            tapsLiftTick = tick + 1;
            break;
        }
        case Kind::KeyBack:
            addPlain(out, EventKind::KeyBack);
            break;
        case Kind::Key:
            addKey(out, EventKind::KeyPressed, c.key);
            // Key releases itself at the next tick, while KeyDown holds until the script's own
            // KeyUp.
            keysToLift.push_back(c.key);
            keysLiftTick = tick + 1;
            break;
        case Kind::KeyDown:
            addKey(out, EventKind::KeyPressed, c.key);
            break;
        case Kind::KeyUp:
            addKey(out, EventKind::KeyReleased, c.key);
            break;
        case Kind::Stick: {
            eng::InputEvent event;
            event.kind = EventKind::Stick;
            event.stickX = static_cast<float>(c.x);
            event.stickY = static_cast<float>(c.y);
            out.push_back(std::move(event));
            break;
        }
        case Kind::Background:
            addPlain(out, EventKind::Background);
            break;
        case Kind::Foreground:
            addPlain(out, EventKind::Foreground);
            break;
        case Kind::DumpScene:
        case Kind::DumpState:
        case Kind::Screenshot:
            break; // written at the end of the tick, see outputsForTick
        }
    }
}

void ScriptPlayer::outputsForTick(int64_t tick, std::vector<OutputRequest>& out) const {
    // The range from tickBegin to cursor belongs to the last tick played, so another tick gets
    // nothing.
    if (tick != tickPlayed) return;
    for (size_t i = tickBegin; i < cursor; ++i) {
        const ScriptCommand& c = script.commands[i];
        if (c.kind == Kind::DumpScene) out.push_back({OutputRequest::Kind::Scene, c.file});
        if (c.kind == Kind::DumpState) out.push_back({OutputRequest::Kind::State, c.file});
        if (c.kind == Kind::Screenshot) out.push_back({OutputRequest::Kind::Screenshot, c.file});
    }
}

// Looks through the whole script whatever the cursor, so the answer is the same before the first
// tick as after the last.
bool ScriptPlayer::wantsScreenshot() const {
    for (const auto& c : script.commands)
        if (c.kind == Kind::Screenshot) return true;
    return false;
}

} // namespace app
