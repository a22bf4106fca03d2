#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One line of an input script: `TICK COMMAND ARGS`.
struct ScriptCommand {
    enum class Kind : uint8_t {
        Down,    // finger, x, y
        Move,    // finger, x, y
        Up,      // finger, x, y
        Cancel,  // finger, x, y
        Tap,     // x, y: a new finger down now and up at the same point at the next tick
        KeyBack, // also a gamepad's Start
        Key,     // key: pressed now and released at the next tick
        KeyDown, // key
        KeyUp,   // key
        Stick,   // x, y: the gamepad's left stick, -1..1, y up
        Background,
        Foreground,
        DumpScene,  // file, written at the end of the tick
        DumpState,  // file, written at the end of the tick
        Screenshot, // file, written at the end of the tick
    };
    int64_t tick = 0;
    Kind kind = Kind::Down;
    int64_t finger = 0;
    double x = 0; // design units on the visible canvas, origin bottom left, y up
    double y = 0;
    std::string file;
    uint8_t key = 0; // an eng::InputKey for Key, KeyDown and KeyUp
    int line = 0;    // 1-based, counting comments and blank lines
};

// A parsed script: commands in script order, ticks non-decreasing, finger states consistent.
struct InputScript {
    std::vector<ScriptCommand> commands;
};

// Either a script or an error message "FILE:LINE: what is wrong".
struct ScriptParseResult {
    std::optional<InputScript> script;
    std::string error;
};

/// The name a script gives a key (`keydown NAME`), as the parser reads it.
std::string_view scriptKeyName(eng::InputKey key);

/// Parses a whole script. Never throws; any byte sequence gives a script or a FILE:LINE error.
ScriptParseResult parseInputScript(std::string_view text, std::string_view fileName);

// Coordinates beyond this many design units are refused: far off any canvas, and too large to
// survive the conversion to device pixels and back exactly.
inline constexpr double kMaxScriptCoordinate = 1e6;
// Finger IDs fit the engine's touch IDs (int); taps use negative IDs of their own.
inline constexpr int64_t kMaxFingerId = 2147483647;

} // namespace app
