#include "state/DateSave.h"

#include "state/Upgrades.h"

#include "assets/storage/KeyValueStore.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

bool DateSave::isPlayEffect = true;
bool DateSave::isPlayBMG = true;
int DateSave::rateGameState = 0;
int DateSave::number_grenade = 0;
int DateSave::role1_equiped_gunType = 1;
int DateSave::money = 0;
int DateSave::starNumber = 0;
int DateSave::life_NowRole = 0;
int DateSave::life_TotalRole = 0;
int DateSave::playTime = 0;
int DateSave::role1_gunType_1 = 1;
int DateSave::role1_gunType_2 = 1;
int DateSave::role1_gunType_3 = 1;
int DateSave::role1_gunType_4 = 1;
int DateSave::role1_gunType_5 = 1;
int DateSave::role1_gunType_6 = 1;
int DateSave::tool_state_1 = 1;
int DateSave::tool_state_2 = 1;
int DateSave::tool_state_3 = 1;
int DateSave::tool_state_4 = 1;
int DateSave::tool_state_5 = 1;
int DateSave::survival_state_1 = 1;
int DateSave::survival_state_2 = 1;
int DateSave::survival_state_3 = 1;
int DateSave::survival_state_4 = 1;
int DateSave::survival_state_5 = 1;
int DateSave::hero_life_state = 1;
int DateSave::hero_speed_state = 1;
int DateSave::hero_skill_state = 1;
int DateSave::hero_leader_state = 1;
int DateSave::hero_coin_value_state = 1;

namespace {

// One integer field: its key, where it lives, the default a read uses when the key is absent and
// its value at process start.
struct IntField {
    const char* key;
    int* field;
    int absentDefault;
    int atStart;
};

// The integer fields getData reads before the upgrade levels, in that order. rateGameState is among
// them because it is read as an integer even though saveData writes it as a boolean.
const std::array<IntField, 8> kReadOrder = {{
    {"rateGameState", &DateSave::rateGameState, 0, 0},
    {"number_grenade", &DateSave::number_grenade, 2, 0},
    {"role1_equiped_gunType", &DateSave::role1_equiped_gunType, 1, 1},
    {"money", &DateSave::money, 0, 0},
    {"starNumber", &DateSave::starNumber, 0, 0},
    {"life_NowRole", &DateSave::life_NowRole, 5, 0},
    {"life_TotalRole", &DateSave::life_TotalRole, 5, 0},
    {"playTime", &DateSave::playTime, 0, 0},
}};

// The integers saveData writes after the three booleans and before the upgrade levels; playTime comes
// second here, unlike in the read order.
const std::array<std::pair<const char*, int*>, 7> kIntWriteOrder = {{
    {"number_grenade", &DateSave::number_grenade},
    {"playTime", &DateSave::playTime},
    {"role1_equiped_gunType", &DateSave::role1_equiped_gunType},
    {"money", &DateSave::money},
    {"starNumber", &DateSave::starNumber},
    {"life_NowRole", &DateSave::life_NowRole},
    {"life_TotalRole", &DateSave::life_TotalRole},
}};

// Every upgrade level is 1 when its key is absent and at process start; both orders end with them.
constexpr int kFirstLevel = 1;

} // namespace

void DateSave::getData() {
    auto* store = eng::KeyValueStore::getInstance();
    isPlayEffect = store->getBoolForKey("isPlayEffect", true);
    isPlayBMG = store->getBoolForKey("isPlayBMG", true);
    for (const IntField& f : kReadOrder)
        *f.field = store->getIntegerForKey(f.key, f.absentDefault);
    for (const upgrades::Upgrade& u : upgrades::kAll)
        *u.level = store->getIntegerForKey(u.key, kFirstLevel);
}

void DateSave::saveData() {
    auto* store = eng::KeyValueStore::getInstance();
    // One batch so the 31 sets reach the disk as a single atomic file write, not 31 of them.
    store->beginBatch();
    store->setBoolForKey("isPlayEffect", isPlayEffect);
    store->setBoolForKey("isPlayBMG", isPlayBMG);
    store->setBoolForKey("rateGameState", rateGameState != 0);
    for (const auto& [key, field] : kIntWriteOrder)
        store->setIntegerForKey(key, *field);
    for (const upgrades::Upgrade& u : upgrades::kAll)
        store->setIntegerForKey(u.key, *u.level);
    store->commitBatch();
}

void DateSave::dumpState(nlohmann::json& out) {
    out["isPlayEffect"] = isPlayEffect;
    out["isPlayBMG"] = isPlayBMG;
    for (const IntField& f : kReadOrder)
        out[f.key] = *f.field;
    for (const upgrades::Upgrade& u : upgrades::kAll)
        out[u.key] = *u.level;
}

void DateSave::resetToProcessStart() {
    isPlayEffect = true;
    isPlayBMG = true;
    for (const IntField& f : kReadOrder)
        *f.field = f.atStart;
    for (const upgrades::Upgrade& u : upgrades::kAll)
        *u.level = kFirstLevel;
}

int DateSave::addToCounter(int counter, int amount) {
    int sum = 0;
    if (!__builtin_add_overflow(counter, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
