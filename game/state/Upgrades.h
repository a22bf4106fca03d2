#pragma once

#include "state/DateSave.h"

#include <array>
#include <cstddef>
#include <optional>

// The 21 upgrades the shop sells, each a saved level from 1 to 3, and the numbers each level buys. The shop,
// the store, the battle's set-up, pickups and spawning, and the tools all find an upgrade's level here, so
// a row, a key and a field can never disagree between them.
namespace upgrades {

inline constexpr int kTopLevel = 3;
inline constexpr int kPriceStep = 500;

// The shop's tabs, numbered as the shop's `currentTab` numbers them.
enum class Tab { Guns = 1, Tools = 2, Survivors = 3, Captain = 4 };

struct Upgrade {
    Tab tab;
    int row;         // 1-based row on its tab: also the gun's kind, the tool's or the survivor's type
    const char* key; // its key in the store
    int* level;      // its field in DateSave
};

// Tab by tab and row by row: the shop's order, which is also the order the store writes them in.
inline constexpr std::array<Upgrade, 21> kAll = {{
    {Tab::Guns, 1, "role1_gunType_1", &DateSave::role1_gunType_1},
    {Tab::Guns, 2, "role1_gunType_2", &DateSave::role1_gunType_2},
    {Tab::Guns, 3, "role1_gunType_3", &DateSave::role1_gunType_3},
    {Tab::Guns, 4, "role1_gunType_4", &DateSave::role1_gunType_4},
    {Tab::Guns, 5, "role1_gunType_5", &DateSave::role1_gunType_5},
    {Tab::Guns, 6, "role1_gunType_6", &DateSave::role1_gunType_6},
    {Tab::Tools, 1, "tool_state_1", &DateSave::tool_state_1},
    {Tab::Tools, 2, "tool_state_2", &DateSave::tool_state_2},
    {Tab::Tools, 3, "tool_state_3", &DateSave::tool_state_3},
    {Tab::Tools, 4, "tool_state_4", &DateSave::tool_state_4},
    {Tab::Tools, 5, "tool_state_5", &DateSave::tool_state_5},
    {Tab::Survivors, 1, "survival_state_1", &DateSave::survival_state_1},
    {Tab::Survivors, 2, "survival_state_2", &DateSave::survival_state_2},
    {Tab::Survivors, 3, "survival_state_3", &DateSave::survival_state_3},
    {Tab::Survivors, 4, "survival_state_4", &DateSave::survival_state_4},
    {Tab::Survivors, 5, "survival_state_5", &DateSave::survival_state_5},
    {Tab::Captain, 1, "hero_life_state", &DateSave::hero_life_state},
    {Tab::Captain, 2, "hero_speed_state", &DateSave::hero_speed_state},
    {Tab::Captain, 3, "hero_skill_state", &DateSave::hero_skill_state},
    {Tab::Captain, 4, "hero_leader_state", &DateSave::hero_leader_state},
    {Tab::Captain, 5, "hero_coin_value_state", &DateSave::hero_coin_value_state},
}};

/// Rows on `tab`: six guns, five of everything else.
constexpr int rowCount(Tab tab) {
    return tab == Tab::Guns ? 6 : 5;
}

/// Index in kAll of the first upgrade of `tab`.
constexpr std::size_t firstOf(Tab tab) {
    std::size_t i = 0;
    while (i < kAll.size() && kAll[i].tab != tab)
        ++i;
    return i;
}

/// The upgrade on row `row` of `tab`; null where the tab has no such row.
constexpr const Upgrade* find(Tab tab, int row) {
    if (row < 1 || row > rowCount(tab)) return nullptr;
    return &kAll[firstOf(tab) + static_cast<std::size_t>(row - 1)];
}

/// The saved level of row `row` of `tab`; 0 where the tab has no such row.
inline int levelOf(Tab tab, int row) {
    const Upgrade* upgrade = find(tab, row);
    return upgrade ? *upgrade->level : 0;
}

/// The price of the level above `level`. Computed wide so that a corrupt stored level cannot overflow it.
long long priceOf(int level);

// What each of the three levels buys. A level outside 1..3 (only a damaged save has one) buys nothing:
// each reader says what happens then.
template <typename T> struct ByLevel {
    std::array<T, 3> values;

    constexpr std::optional<T> at(int level) const {
        if (level < 1 || level > kTopLevel) return std::nullopt;
        return values[static_cast<std::size_t>(level - 1)];
    }
    /// The value of `level`, or `otherwise` for a level outside 1..3.
    constexpr T at(int level, T otherwise) const { return at(level).value_or(otherwise); }
};

// A gun's fire interval (frames) and magazine size while its pickup runs. `keepsCurrent`: the captain
// keeps the values he has (the first gun at level 1).
struct GunStats {
    int fireInterval = 0;
    int magazineSize = 0;
    bool keepsCurrent = false;
};

// The numbers each level buys, by the upgrade that buys them (defined in Upgrades.cpp).

// The six guns, by kind.
extern const std::array<ByLevel<GunStats>, 6> kGuns;
// Tool 1: the life a medical kit gives back.
extern const ByLevel<int> kMedicalKitLife;
// Tools 2, 3 and 5: seconds of the speed-up, the armour shell and the faster fire rate.
extern const ByLevel<int> kToolSeconds;
// Tool 5 also: the shots a called helicopter fires.
extern const ByLevel<int> kHelicopterShots;
// Each survivor: his life and full life.
extern const ByLevel<int> kSurvivorLife;
// The captain: his life and full life, his speed in pixels a frame, one bomb's damage, a coin's worth.
extern const ByLevel<int> kCaptainLife;
extern const ByLevel<int> kCaptainSpeed;
extern const ByLevel<int> kBombDamage;
extern const ByLevel<int> kCoinValue;

} // namespace upgrades
