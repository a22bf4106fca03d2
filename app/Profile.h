#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// An upgrade profile: a level for each of the 21 upgrades the shop sells, by their save keys. The file
// format, one setting a line:
//
//   # the guns at their best, the rest as on a first run
//   all = 1                      (every upgrade; later lines override it)
//   role1_gunType_1 = 3
//   hero_speed_state 2           (the "=" may be left out)
//
// Levels are 1, 2 or 3; an upgrade the file does not name is at level 1. `#` starts a comment; blank
// lines are ignored. A key not among the 21, a level outside 1..3, a key named twice or any other line
// is an error "FILE:LINE: what is wrong".
inline constexpr std::array<const char*, 21> kUpgradeKeys = {
    "role1_gunType_1",      "role1_gunType_2",  "role1_gunType_3",  "role1_gunType_4",  "role1_gunType_5",
    "role1_gunType_6",      "tool_state_1",     "tool_state_2",     "tool_state_3",     "tool_state_4",
    "tool_state_5",         "survival_state_1", "survival_state_2", "survival_state_3", "survival_state_4",
    "survival_state_5",     "hero_life_state",  "hero_speed_state", "hero_skill_state", "hero_leader_state",
    "hero_coin_value_state"};

struct Profile {
    std::string name; // the file's name without its folder and extension, or the built-in's name
    std::array<int, 21> levels{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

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
