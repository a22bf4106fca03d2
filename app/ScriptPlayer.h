#pragma once

#include "InputScript.h"
#include "platform/Platform.h"

namespace eng {
class View;
}

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// A file the script asks for at the end of a tick.
struct OutputRequest {
    enum class Kind : uint8_t { Scene, State, Screenshot };
    Kind kind = Kind::Scene;
    std::string path;
};

// Plays a parsed script tick by tick as platform input events, the same path a real touch takes.
// Ticks must be asked for in increasing order.
class ScriptPlayer {
public:
    ScriptPlayer() = default;
    explicit ScriptPlayer(InputScript script);

    /// Appends the events of `tick` in script order; touches of consecutive commands of one kind share
    /// an event. `scale` (device pixels per design unit) and `frameHeight` map design units to pixels.
    void eventsForTick(int64_t tick, float scale, float frameHeight, std::vector<eng::InputEvent>& out);
    /// The same, with design units mapped to pixels through `view`'s canvas.
    void eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& out);
    /// Appends the files the script asks for at the end of `tick` (call after eventsForTick).
    void outputsForTick(int64_t tick, std::vector<OutputRequest>& out) const;
    /// True when some line of the script asks for a screenshot (the run must render).
    bool wantsScreenshot() const;

    // Design units to device pixels: (originX + x * scale, bottom - y * scale).
    struct Mapping {
        float scale = 1;
        float originX = 0;
        float bottom = 0;
    };
    void eventsForTick(int64_t tick, Mapping map, std::vector<eng::InputEvent>& out);

private:
    struct PendingUp {
        int64_t finger = 0;
        double x = 0;
        double y = 0;
    };

    InputScript script;
    size_t cursor = 0;    // first command not yet played
    size_t tickBegin = 0; // commands of the tick last played: [tickBegin, cursor)
    int64_t tickPlayed = 0;
    std::vector<PendingUp> tapsToLift; // taps of the previous tick, lifted at the start of the next
    int64_t tapsLiftTick = 0;
    int64_t nextTapFinger = -1;      // taps use negative IDs, which a script's fingers never have
    std::vector<uint8_t> keysToLift; // `key` presses of the previous tick, released at the start of the next
    int64_t keysLiftTick = 0;
};

} // namespace app
