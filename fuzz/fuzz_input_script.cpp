// Any bytes give a script or a FILE:LINE error; a script that parses plays without fault.
#include "InputScript.h"
#include "ScriptPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = app::parseInputScript(text, "fuzz.txt");
    if (!result.script) {
        if (result.error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    app::ScriptPlayer player(*result.script);
    std::vector<eng::InputEvent> events;
    std::vector<app::OutputRequest> outputs;
    // Play the ticks that carry commands (and the one after, for taps), not every tick up to `last`.
    int64_t previous = 0;
    for (const auto& command : result.script->commands) {
        for (int64_t tick : {command.tick, command.tick + 1}) {
            if (tick <= previous) continue;
            events.clear();
            outputs.clear();
            player.eventsForTick(tick, 1.125f, 1280.0f, events);
            player.outputsForTick(tick, outputs);
            previous = tick;
        }
    }
    return 0;
}
