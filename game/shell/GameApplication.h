#pragma once

#include "director/Application.h"

#include <nlohmann/json.hpp>

// The game's application object: fixes the surface format, the design resolution, the frame interval
// and the search path, and opens the main menu. It keeps no state of its own.
class GameApplication : public eng::Application {
public:
    /// Hands the surface attributes to the view class before any view exists.
    void initSurfaceAttributes() override;
    /// The launch sequence; always reports success.
    bool applicationDidFinishLaunching() override;
    /// Stops the frame loop, and nothing else: no pause, no save, music untouched.
    void applicationDidEnterBackground() override;
    /// Restarts the frame loop.
    void applicationWillEnterForeground() override;

    /// The first screen is the battle rather than the main menu (a daily run, chosen by the host).
    static inline bool startInBattle = false;

    /// Adds the game's parts to the harness's state dump (saved progress, the running battle).
    static void dumpState(nlohmann::json& out);
};
