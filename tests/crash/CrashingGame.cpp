// The game with a fault planted at a chosen tick, for the crash file's tests: SQUADRUN_TEST_CRASH=TICK
// (a write through a null pointer) or TICK:abort. Without the variable it is the game itself, so a
// crash file replays on it up to the fault and past it.
#include "Dumps.h"
#include "Harness.h"

#include "shell/GameApplication.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A null the compiler cannot see through: the store below is a real one and faults.
volatile int* volatile gTarget = nullptr;

void fault(bool abort) {
    if (abort) std::abort();
    *gTarget = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* plan = std::getenv("SQUADRUN_TEST_CRASH")) {
        const long long at = std::strtoll(plan, nullptr, 10);
        const bool abort = std::strstr(plan, ":abort") != nullptr;
        app::setTickHook([at, abort](int64_t tick) {
            if (tick == at) fault(abort);
        });
    }
    if constexpr (requires(nlohmann::json & out) { GameApplication::dumpState(out); })
        app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    return app::runMain(argc, argv, [] { return std::make_unique<GameApplication>(); });
}
