#pragma once

#include <nlohmann/json_fwd.hpp>

// The player's progress for the whole process, copied to and from the engine's key-value store.
// Only static members: the fields are process-wide and live from load to exit. Every writer calls
// saveData right after its change.
class DateSave {
public:
    DateSave() = delete;

    /// Reads every field from the store, each with its default when its key is absent.
    static void getData();
    /// Writes all 31 keys, changed or not, as one batch: one durable write of the store file.
    static void saveData();
    /// Fills `out` with every field under its key name (integers as numbers, the two settings as booleans).
    static void dumpState(nlohmann::json& out);
    /// Puts every field back to its value at process start (tests start each case from there).
    static void resetToProcessStart();
    /// `counter` + `amount` for a stored counter: the file holds 32-bit signed integers, so a sum past
    /// either end stops there instead of wrapping. A negative counter read from the file stays as it is.
    static int addToCounter(int counter, int amount);

    static bool isPlayEffect;
    static bool isPlayBMG;
    // Written as a boolean and read back as an integer, as the store format has always had it.
    static int rateGameState;
    static int number_grenade;
    static int role1_equiped_gunType;
    static int money;
    static int starNumber;
    static int life_NowRole;
    static int life_TotalRole;
    static int playTime;
    static int role1_gunType_1;
    static int role1_gunType_2;
    static int role1_gunType_3;
    static int role1_gunType_4;
    static int role1_gunType_5;
    static int role1_gunType_6;
    static int tool_state_1;
    static int tool_state_2;
    static int tool_state_3;
    static int tool_state_4;
    static int tool_state_5;
    static int survival_state_1;
    static int survival_state_2;
    static int survival_state_3;
    static int survival_state_4;
    static int survival_state_5;
    static int hero_life_state;
    static int hero_speed_state;
    static int hero_skill_state;
    static int hero_leader_state;
    static int hero_coin_value_state;
};
