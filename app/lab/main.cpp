#include "Dumps.h"
#include "Harness.h"
#include "Lab.h"

#include "shell/GameApplication.h"

#include <memory>

// The lab program: the game with the designer's and the tester's tools (the monkey, the
// balance report and its charts), kept out of the player's program.
int main(int argc, char** argv) {
    if constexpr (requires(nlohmann::json & out) { GameApplication::dumpState(out); })
        app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    return app::runMainGuarded(
        argc, argv, [] { return std::make_unique<GameApplication>(); }, app::labExtension());
}
