#include "Dumps.h"
#include "Harness.h"

#include "shell/GameApplication.h"

#include <memory>

int main(int argc, char** argv) {
    // The game fills its own parts of the state dump (saved progress, the running battle) when its
    // application object offers them.
    if constexpr (requires(nlohmann::json & out) { GameApplication::dumpState(out); })
        app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    return app::runMainGuarded(argc, argv, [] { return std::make_unique<GameApplication>(); });
}
