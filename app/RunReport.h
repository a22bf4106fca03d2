#pragma once

#include "actors/ToolObject.h"
#include "base/Ref.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Follows the first battle of a run and says how it went: the frames it lasted, the results panel's
// totals, the pickups the captain took by kind, and how it ended ("fell": the captain's life ran out;
// "frame limit": the run was stopped at --frames; "left": the battle was left through a panel; "no
// battle": none started), and the upgrade levels and the captain's life the battle began with. The balance
// report's children and the boards' replays write it with --run-report.
class RunReport {
public:
    // With a limit the battle is stopped at that many of its own frames ("frame limit").
    std::optional<int64_t> frameLimit;

    /// Looks at the screen after a tick; true once the first battle is over (the run can stop).
    bool afterTick(int64_t tick);
    nlohmann::json json(int64_t ticksRun) const;
    bool done() const { return finished; }

private:
    const void* battle = nullptr; // the battle layer followed, for identity only
    bool started = false;
    bool finished = false;
    std::string ended = "no battle";
    int frames = 0, distance = 0, coins = 0, stars = 0, zombies = 0, freed = 0, largestSquad = 0;
    std::array<int, 12> pickups{}; // by tool kind 1..11
    // What the battle was set up with, as the game read it from the save: the upgrade levels in the
    // shop's order and the captain's life before its upgrade (a board checks both).
    std::array<int, 21> levels{};
    int lifeNow = 0, lifeTotal = 0;
    eng::RefVector<ToolObject> lastTools;
};

} // namespace app
