#include "Dumps.h"
#include "Harness.h"

#include "shell/GameApplication.h"

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // One heap for every thread. Pictures are decoded on a worker thread and freed on the main one; with
    // an arena of its own the worker's heap keeps the high-water mark of every picture it ever decoded.
    mallopt(M_ARENA_MAX, 1);
#endif
    // The game fills its own parts of the state dump (saved progress, the running battle) when its
    // application object offers them.
    if constexpr (requires(nlohmann::json & out) { GameApplication::dumpState(out); })
        app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    return app::runMainGuarded(argc, argv, [] { return std::make_unique<GameApplication>(); });
}
