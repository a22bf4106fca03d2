#pragma once

#include "Profile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace app {

// One bot run of the balance report, as its child process reported it.
struct RunResult {
    int64_t clock = 0;
    int frames = 0, distance = 0, coins = 0, stars = 0, zombies = 0, freed = 0, largestSquad = 0;
    std::array<int, 11> pickups{}; // taken, by kind 1..11
    std::string ended;
};

struct Stats {
    double mean = 0, median = 0, p10 = 0, p90 = 0, q25 = 0, q75 = 0;
};

// What it takes a fresh save (0 coins) to afford a price, playing a profile's runs.
struct Afford {
    bool needed = false; // the profile still lacks a level at that price
    double runs = 0;
    double minutes = 0;
};

inline constexpr const char* kMeasureNames[] = {"frames_survived", "distance",        "coins",        "stars",
                                                "zombies_felled",  "survivors_freed", "largest_squad"};

struct ProfileSummary {
    std::string name;
    int levelsBought = 0;
    int64_t runs = 0;
    std::array<Stats, 7> measures; // in the order of kMeasureNames
    int64_t fell = 0, frameLimit = 0;
    double coinsPerMinute = 0; // over all its runs' battle time
    double coinsPerRun = 0;
    double minutesPerRun = 0;
    Afford afford500, afford1000, affordAll;
};

Stats statsOf(std::vector<double> values);
ProfileSummary summarise(const Profile& profile, const std::vector<RunResult>& runs);

/// The charts' files and captions, in the report's order.
std::vector<std::pair<std::string, std::string>> chartFiles();
/// Draws every chart into `dir` as PNG; false with `error` naming the file that could not be written.
bool drawCharts(const std::filesystem::path& dir, const std::vector<ProfileSummary>& summaries,
                const std::vector<std::vector<RunResult>>& results, int64_t frameLimit, std::string& error);

} // namespace app
