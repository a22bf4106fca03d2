/*
 * Holds the numbers behind the upgrades: a price that grows linearly with the level, and constant
 * tables whose three entries are picked by level through ByLevel::at.
 */
#include "state/Upgrades.h"

namespace upgrades {

long long priceOf(int level) {
    // Widening level before the multiplication makes the product long long; level 2 gives 1000.
    // The level is not range-checked, so 0 gives 0 and a negative one a negative price.
    return static_cast<long long>(kPriceStep) * level;
}

// What each table holds is said where Upgrades.h declares it.
const std::array<ByLevel<GunStats>, 6> kGuns = {{
    {{{{0, 0, true}, {10, 7, false}, {8, 8, false}}}},
    {{{{10, 10, false}, {8, 12, false}, {7, 15, false}}}},
    {{{{10, 10, false}, {8, 12, false}, {6, 15, false}}}},
    {{{{15, 3, false}, {15, 5, false}, {15, 7, false}}}},
    {{{{8, 16, false}, {6, 18, false}, {5, 20, false}}}},
    {{{{6, 20, false}, {5, 25, false}, {5, 30, false}}}},
}};
const ByLevel<int> kMedicalKitLife{{1, 2, 3}};
const ByLevel<int> kToolSeconds{{20, 25, 30}};
const ByLevel<int> kHelicopterShots{{30, 35, 50}};
const ByLevel<int> kSurvivorLife{{3, 4, 5}};
const ByLevel<int> kCaptainLife{{5, 6, 8}};
const ByLevel<int> kCaptainSpeed{{5, 6, 8}};
// Level 2 reads index 1, so 51; levels 0 and 4 yield nullopt, or the caller's fallback.
const ByLevel<int> kBombDamage{{31, 51, 101}};
const ByLevel<int> kCoinValue{{1, 2, 3}};

} // namespace upgrades
