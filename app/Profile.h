#pragma once

#include "state/Upgrades.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// An upgrade profile: a level for each of the 21 upgrades the shop sells (upgrades::kAll), by their save
// keys. The file format, one setting a line:
//
//   # the guns at their best, the rest as on a first run
//   all = 1                      (every upgrade; later lines override it)
//   role1_gunType_1 = 3
//   hero_speed_state 2           (the "=" may be left out)
//
// Levels are 1, 2 or 3; an upgrade the file does not name is at level 1. `#` starts a comment; blank
// lines are ignored. A key not among the 21, a level outside 1..3, a key named twice or any other line
// is an error "FILE:LINE: what is wrong".
// Every upgrade at `level`, in the order of upgrades::kAll.
constexpr std::array<int, upgrades::kAll.size()> everyUpgradeAt(int level) {
    std::array<int, upgrades::kAll.size()> levels{};
    levels.fill(level);
    return levels;
}

struct Profile {
    std::string name; // the file's name without its folder and extension, or the built-in's name
    std::array<int, upgrades::kAll.size()> levels = everyUpgradeAt(1);

    /// How many levels above 1 the profile owns (0 to 42).
    int levelsBought() const;
    /// The save file a first run with these levels would have: the 21 keys, the rest at their defaults.
    std::string saveXml() const;
};

struct ProfileParseResult {
    std::optional<Profile> profile;
    std::string error;
};

ProfileParseResult parseProfile(std::string_view text, std::string_view fileName);
/// Reads and parses the file; a file that cannot be read is an error naming it.
ProfileParseResult loadProfile(const std::string& path);

} // namespace app
