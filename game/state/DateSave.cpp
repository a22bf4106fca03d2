#include "state/DateSave.h"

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

// The integer fields in the order getData reads them. rateGameState is among them because it is read as
// an integer even though saveData writes it as a boolean.
const std::array<IntField, 29> kReadOrder = {{
    {"rateGameState", &DateSave::rateGameState, 0, 0},
    {"number_grenade", &DateSave::number_grenade, 2, 0},
    {"role1_equiped_gunType", &DateSave::role1_equiped_gunType, 1, 1},
    {"money", &DateSave::money, 0, 0},
    {"starNumber", &DateSave::starNumber, 0, 0},
    {"life_NowRole", &DateSave::life_NowRole, 5, 0},
    {"life_TotalRole", &DateSave::life_TotalRole, 5, 0},
    {"playTime", &DateSave::playTime, 0, 0},
    {"role1_gunType_1", &DateSave::role1_gunType_1, 1, 1},
    {"role1_gunType_2", &DateSave::role1_gunType_2, 1, 1},
    {"role1_gunType_3", &DateSave::role1_gunType_3, 1, 1},
    {"role1_gunType_4", &DateSave::role1_gunType_4, 1, 1},
    {"role1_gunType_5", &DateSave::role1_gunType_5, 1, 1},
    {"role1_gunType_6", &DateSave::role1_gunType_6, 1, 1},
    {"tool_state_1", &DateSave::tool_state_1, 1, 1},
    {"tool_state_2", &DateSave::tool_state_2, 1, 1},
    {"tool_state_3", &DateSave::tool_state_3, 1, 1},
    {"tool_state_4", &DateSave::tool_state_4, 1, 1},
    {"tool_state_5", &DateSave::tool_state_5, 1, 1},
    {"survival_state_1", &DateSave::survival_state_1, 1, 1},
    {"survival_state_2", &DateSave::survival_state_2, 1, 1},
    {"survival_state_3", &DateSave::survival_state_3, 1, 1},
    {"survival_state_4", &DateSave::survival_state_4, 1, 1},
    {"survival_state_5", &DateSave::survival_state_5, 1, 1},
    {"hero_life_state", &DateSave::hero_life_state, 1, 1},
    {"hero_speed_state", &DateSave::hero_speed_state, 1, 1},
    {"hero_skill_state", &DateSave::hero_skill_state, 1, 1},
    {"hero_leader_state", &DateSave::hero_leader_state, 1, 1},
    {"hero_coin_value_state", &DateSave::hero_coin_value_state, 1, 1},
}};

// The integers in the order saveData writes them, after the three booleans; playTime comes second here,
// unlike in the read order.
const std::array<std::pair<const char*, int*>, 28> kIntWriteOrder = {{
    {"number_grenade", &DateSave::number_grenade},
    {"playTime", &DateSave::playTime},
    {"role1_equiped_gunType", &DateSave::role1_equiped_gunType},
    {"money", &DateSave::money},
    {"starNumber", &DateSave::starNumber},
    {"life_NowRole", &DateSave::life_NowRole},
    {"life_TotalRole", &DateSave::life_TotalRole},
    {"role1_gunType_1", &DateSave::role1_gunType_1},
    {"role1_gunType_2", &DateSave::role1_gunType_2},
    {"role1_gunType_3", &DateSave::role1_gunType_3},
    {"role1_gunType_4", &DateSave::role1_gunType_4},
    {"role1_gunType_5", &DateSave::role1_gunType_5},
    {"role1_gunType_6", &DateSave::role1_gunType_6},
    {"tool_state_1", &DateSave::tool_state_1},
    {"tool_state_2", &DateSave::tool_state_2},
    {"tool_state_3", &DateSave::tool_state_3},
    {"tool_state_4", &DateSave::tool_state_4},
    {"tool_state_5", &DateSave::tool_state_5},
    {"survival_state_1", &DateSave::survival_state_1},
    {"survival_state_2", &DateSave::survival_state_2},
    {"survival_state_3", &DateSave::survival_state_3},
    {"survival_state_4", &DateSave::survival_state_4},
    {"survival_state_5", &DateSave::survival_state_5},
    {"hero_life_state", &DateSave::hero_life_state},
    {"hero_speed_state", &DateSave::hero_speed_state},
    {"hero_skill_state", &DateSave::hero_skill_state},
    {"hero_leader_state", &DateSave::hero_leader_state},
    {"hero_coin_value_state", &DateSave::hero_coin_value_state},
}};

} // namespace

void DateSave::getData() {
    auto* store = eng::KeyValueStore::getInstance();
    isPlayEffect = store->getBoolForKey("isPlayEffect", true);
    isPlayBMG = store->getBoolForKey("isPlayBMG", true);
    for (const IntField& f : kReadOrder)
        *f.field = store->getIntegerForKey(f.key, f.absentDefault);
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
    store->commitBatch();
}

void DateSave::dumpState(nlohmann::json& out) {
    out["isPlayEffect"] = isPlayEffect;
    out["isPlayBMG"] = isPlayBMG;
    for (const IntField& f : kReadOrder)
        out[f.key] = *f.field;
}

void DateSave::resetToProcessStart() {
    isPlayEffect = true;
    isPlayBMG = true;
    for (const IntField& f : kReadOrder)
        *f.field = f.atStart;
}

int DateSave::addToCounter(int counter, int amount) {
    int sum = 0;
    if (!__builtin_add_overflow(counter, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
