#pragma once

#include "director/Application.h"

#include <nlohmann/json.hpp>

// The game's application object: pixel format, design resolution, frame interval, search path, and
// the first screen.
class GameApplication : public eng::Application {
public:
    void initSurfaceAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    /// Adds the game's parts to the harness's state dump (saved progress, the running battle).
    static void dumpState(nlohmann::json& out);
};
