/*
 * Checks how the game's saved fields travel between DateSave's static members and the key-value
 * store's XML file. The tests follow one path: prepare a file or none, point the store at the
 * test's folder, load with getData, change fields, call saveData, then look at the fields, the
 * store's entries or the file's text. DateSave and the store are both process-wide, so the fixture
 * resets them around each test. A file has to be in place before the store is pointed at its
 * folder, because that is when it is read.
 */
#include "state/DateSave.h"
#include "assets/storage/KeyValueStore.h"
#include "support/FaultyFileSystem.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every field with the value the first run gives it (the defaults of an absent key).
const std::map<std::string, nlohmann::json> kFirstRun = {
    {"isPlayEffect", true},
    {"isPlayBMG", true},
    {"rateGameState", 0},
    {"number_grenade", 2},
    {"role1_equiped_gunType", 1},
    {"money", 0},
    {"starNumber", 0},
    {"life_NowRole", 5},
    {"life_TotalRole", 5},
    {"playTime", 0},
    {"role1_gunType_1", 1},
    {"role1_gunType_2", 1},
    {"role1_gunType_3", 1},
    {"role1_gunType_4", 1},
    {"role1_gunType_5", 1},
    {"role1_gunType_6", 1},
    {"tool_state_1", 1},
    {"tool_state_2", 1},
    {"tool_state_3", 1},
    {"tool_state_4", 1},
    {"tool_state_5", 1},
    {"survival_state_1", 1},
    {"survival_state_2", 1},
    {"survival_state_3", 1},
    {"survival_state_4", 1},
    {"survival_state_5", 1},
    {"hero_life_state", 1},
    {"hero_speed_state", 1},
    {"hero_skill_state", 1},
    {"hero_leader_state", 1},
    {"hero_coin_value_state", 1},
};

// Compared with the store's entries by index, so the order here matters, unlike in kFirstRun,
// which is looked up by key. playTime, for example, is written fifth, ahead of
// role1_equiped_gunType.
const char* const kWriteOrder[] = {
    "isPlayEffect",
    "isPlayBMG",
    "rateGameState",
    "number_grenade",
    "playTime",
    "role1_equiped_gunType",
    "money",
    "starNumber",
    "life_NowRole",
    "life_TotalRole",
    "role1_gunType_1",
    "role1_gunType_2",
    "role1_gunType_3",
    "role1_gunType_4",
    "role1_gunType_5",
    "role1_gunType_6",
    "tool_state_1",
    "tool_state_2",
    "tool_state_3",
    "tool_state_4",
    "tool_state_5",
    "survival_state_1",
    "survival_state_2",
    "survival_state_3",
    "survival_state_4",
    "survival_state_5",
    "hero_life_state",
    "hero_speed_state",
    "hero_skill_state",
    "hero_leader_state",
    "hero_coin_value_state",
};

// Copies the dump into a sorted map, so two sets of fields compare by key and value whatever order
// they were dumped in. JSON equality also keeps types apart: true doesn't equal 1.
std::map<std::string, nlohmann::json> dumpFields() {
    nlohmann::json out = nlohmann::json::object();
    DateSave::dumpState(out);
    std::map<std::string, nlohmann::json> fields;
    for (auto& [key, value] : out.items())
        fields[key] = value;
    return fields;
}

using support::readFile;

class DateSaveTest : public ::testing::Test {
protected:
    // The folder carries the test's name, which keeps one test's save file away from another's.
    // The reset is needed because static fields keep what the previous test left in them.
    void SetUp() override {
        dir = support::freshFolder(
            "datesave_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_FALSE(dir.empty());
        DateSave::resetToProcessStart();
    }
    // The order matters. A test may have installed a file system that lived on its own stack and
    // is gone by now, so the store has to let go of it before setDirectory reads again. The store
    // then leaves the test folder before that folder is deleted.
    void TearDown() override {
        store()->setFileSystem(nullptr);
        store()->setDirectory(fs::temp_directory_path().string());
        fs::remove_all(dir);
    }
    eng::KeyValueStore* store() { return eng::KeyValueStore::getInstance(); }
    // Points the process-wide store at the test folder (reading whatever file it holds now).
    void openStore() { store()->setDirectory(dir.string()); }
    fs::path storeFile() { return fs::path(store()->filePath()); }

    fs::path dir;
};

// The store is never opened here, so these are the values in memory before loading. They differ
// from the first-run defaults: grenades are 0 rather than 2, and both life counts 0 rather than 5.
TEST_F(DateSaveTest, ProcessStartValuesBeforeAnyRead) {
    const auto fields = dumpFields();
    EXPECT_EQ(fields.size(), 31u);
    EXPECT_EQ(fields.at("number_grenade"), 0);
    EXPECT_EQ(fields.at("life_NowRole"), 0);
    EXPECT_EQ(fields.at("life_TotalRole"), 0);
    EXPECT_EQ(fields.at("role1_equiped_gunType"), 1);
    EXPECT_EQ(fields.at("hero_coin_value_state"), 1);
    EXPECT_EQ(fields.at("isPlayBMG"), true);
}

TEST_F(DateSaveTest, EmptyStoreGivesTheFirstRunDefaults) {
    openStore();
    DateSave::getData();
    EXPECT_EQ(dumpFields(), kFirstRun);
}

TEST_F(DateSaveTest, StoreHoldingOnlyMoneyKeepsItAndDefaultsTheRest) {
    {
        // The inner block closes the stream, so the text is on disk before openStore reads it.
        std::ofstream out(dir / "squadrun.xml");
        out << "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
               "    <int name=\"money\" value=\"1200\" />\n</map>\n";
    }
    openStore();
    DateSave::getData();
    auto expected = kFirstRun;
    expected["money"] = 1200;
    EXPECT_EQ(dumpFields(), expected);
}

TEST_F(DateSaveTest, SaveWritesAll31KeysInOrderAsOneDurableWrite) {
    openStore();
    // A batch must reach the disk as exactly one open for writing and one rename into place.
    support::FaultyFileSystem counting;
    // Installed before getData, so the single open and rename expected below cover the load as
    // well as the save.
    store()->setFileSystem(&counting);
    DateSave::getData(); // nothing changed: saveData still writes every key
    DateSave::saveData();
    EXPECT_EQ(counting.opens, 1);
    EXPECT_EQ(counting.renames, 1);
    EXPECT_GE(counting.fileSyncs, 1);

    const auto& entries = store()->entries();
    // Stops the test on a wrong count, since the loop would otherwise index kWriteOrder past its
    // 31 names.
    ASSERT_EQ(entries.size(), 31u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string* name = entries[i].attribute("name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, kWriteOrder[i]) << "entry " << i;
        // The first three entries are booleans, rateGameState among them although its field holds
        // a number.
        EXPECT_EQ(entries[i].tag, i < 3 ? "boolean" : "int") << *name;
    }
}

TEST_F(DateSaveTest, RoundTripRestoresEveryFieldOnAFreshRead) {
    openStore();
    DateSave::getData();
    DateSave::isPlayEffect = false;
    DateSave::isPlayBMG = false;
    DateSave::rateGameState = 4; // stored as the boolean true, so it reads back as the default 0
    DateSave::number_grenade = -3;
    DateSave::money = 2147483647;
    // The lowest 32-bit value, written as a subtraction because 2147483648 doesn't fit an int as a
    // literal.
    DateSave::starNumber = -2147483647 - 1;
    DateSave::playTime = 12;
    DateSave::role1_gunType_6 = 3;
    DateSave::tool_state_4 = 7; // out of range values are kept as they are
    DateSave::survival_state_2 = 0;
    DateSave::hero_coin_value_state = 2;
    DateSave::saveData();
    auto saved = dumpFields();
    saved["rateGameState"] = 0;

    // Clears the fields in memory, so the values compared below can only have come from the file.
    DateSave::resetToProcessStart();
    store()->setDirectory(dir.string()); // rereads the file, as a new process would
    DateSave::getData();
    EXPECT_EQ(dumpFields(), saved);
}

TEST_F(DateSaveTest, PhoneWrittenSaveIsReadAndItsForeignEntriesSurviveSaves) {
    fs::copy_file(fs::path(SQUADRUN_TEST_FIXTURES) / "phone_save.xml", dir / "squadrun.xml");
    openStore();
    DateSave::getData();
    const auto read = dumpFields();
    EXPECT_EQ(read.at("isPlayEffect"), false);
    EXPECT_EQ(read.at("money"), 4321);
    EXPECT_EQ(read.at("playTime"), 11);
    EXPECT_EQ(read.at("role1_gunType_1"), 3);
    EXPECT_EQ(read.at("hero_coin_value_state"), 3);
    EXPECT_EQ(read.at("rateGameState"), 0);

    // Two saves in a row: the foreign entries must also survive a rewrite of a file the game
    // itself has written. Money goes from 4321 to 4322 in the first, playTime from 11 to 12 in the
    // second.
    DateSave::money += 1;
    DateSave::saveData();
    DateSave::playTime += 1;
    DateSave::saveData();

    const std::string text = readFile(storeFile());
    EXPECT_NE(text.find("<long name=\"adLastShown\" value=\"1734912000123\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<float name=\"musicVolume\" value=\"0.8\" />"), std::string::npos) << text;
    // The value holds an ampersand and quotes, so it has to be escaped again on writing to match.
    EXPECT_NE(text.find("<string name=\"installSource\">store &amp; &quot;promo&quot;</string>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<set name=\"seenTips\">\n        <string>tip_move</string>\n"
                        "        <string>tip_strike</string>\n    </set>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<int name=\"money\" value=\"4322\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<int name=\"playTime\" value=\"12\" />"), std::string::npos) << text;
}

TEST_F(DateSaveTest, StoreFileThatIsNotXmlIsMovedAsideAndDefaultsApply) {
    const std::string garbage = "this is not a preferences file\n\x01\x02";
    {
        // Binary mode keeps the bytes exactly as given, so the moved file can be compared with
        // them in full.
        std::ofstream out(dir / "squadrun.xml", std::ios::binary);
        out << garbage;
    }
    openStore();
    DateSave::getData();
    EXPECT_EQ(dumpFields(), kFirstRun);

    const std::string aside = store()->movedAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(readFile(aside), garbage);

    // A save after the move has to start a new file at the usual path and leave the moved one
    // alone.
    DateSave::money = 10;
    DateSave::saveData();
    EXPECT_EQ(readFile(aside), garbage); // the evidence is never overwritten
    EXPECT_NE(readFile(storeFile()).find("<int name=\"money\" value=\"10\" />"), std::string::npos);
}

} // namespace
