// Bad save files under the real game: each is read as the store's rules say, never crashes, never
// destroys the file it could not read, and the next save leaves one clean, complete file.
#include "ReliabilityFixture.h"

#include "Dumps.h"
#include "assets/storage/PrefsXml.h"
#include "assets/storage/StoreFileSystem.h"
#include "battle/BattleScene.h"
#include "menus/UpgradePage.h"
#include "scene/Label.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace reliability {
namespace {

using Fields = std::map<std::string, int>;

// Every integer field and the two settings (as 0/1) as the game holds them now.
Fields fields() {
    nlohmann::json j;
    DateSave::dumpState(j);
    Fields out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = it.value().is_boolean() ? int(it.value().get<bool>()) : it.value().get<int>();
    return out;
}

Fields firstRun() {
    Fields f = {{"isPlayEffect", 1},          {"isPlayBMG", 1}, {"rateGameState", 0}, {"number_grenade", 2},
                {"role1_equiped_gunType", 1}, {"money", 0},     {"starNumber", 0},    {"life_NowRole", 5},
                {"life_TotalRole", 5},        {"playTime", 0}};
    for (const char* prefix : {"role1_gunType_", "tool_state_", "survival_state_"})
        for (int i = 1; i <= (std::string(prefix) == "role1_gunType_" ? 6 : 5); ++i)
            f[prefix + std::to_string(i)] = 1;
    for (const char* key : {"hero_life_state", "hero_speed_state", "hero_skill_state", "hero_leader_state",
                            "hero_coin_value_state"})
        f[key] = 1;
    return f;
}

// The fields of real.xml, which the other fixtures vary.
Fields realSave() {
    Fields f = firstRun();
    f["playTime"] = 14;
    f["money"] = 2750;
    f["starNumber"] = 388;
    f["role1_gunType_1"] = 3;
    f["role1_gunType_2"] = 2;
    f["tool_state_1"] = 2;
    f["tool_state_5"] = 3;
    f["survival_state_3"] = 2;
    f["hero_life_state"] = 2;
    f["hero_coin_value_state"] = 3;
    return f;
}

Fields with(Fields f, const Fields& changes) {
    for (const auto& [k, v] : changes)
        f[k] = v;
    return f;
}

// The file's entries by name, in file order, each name once at most (else the test fails).
std::vector<eng::PrefsElement> parseOnce(const std::string& bytes) {
    std::vector<eng::PrefsElement> entries;
    std::string error;
    EXPECT_TRUE(eng::PrefsXml::parse(bytes, entries, error)) << error << "\n" << bytes;
    std::map<std::string, int> seen;
    for (const auto& e : entries)
        if (const std::string* name = e.attribute("name")) {
            EXPECT_EQ(++seen[*name], 1) << "twice: " << *name;
        }
    return entries;
}

const eng::PrefsElement* entry(const std::vector<eng::PrefsElement>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (const std::string* n = e.attribute("name"); n && *n == name) return &e;
    return nullptr;
}

std::vector<std::string> asideFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

class SaveMatrix : public GameRun {
protected:
    // The game launched over `bytes` as its save file: the main menu has read it.
    void launchOver(const std::string& bytes) {
        writeFile(storeFile(), bytes);
        launch();
        tick();
    }
};

// Files the store can read: what the game holds after loading, and what the next save writes.
TEST_F(SaveMatrix, ReadableFilesLoadByTheStoreRulesAndTheNextSaveRewritesThem) {
    struct Case {
        const char* file;
        Fields expected;
    };
    const std::vector<Case> cases = {
        // Written on a phone: entries in another order, other types, escapes, "True".
        {"android.xml", with(firstRun(), {{"hero_speed_state", 2},
                                          {"isPlayBMG", 0},
                                          {"survival_state_1", 3},
                                          {"money", 12345},
                                          {"playTime", 41},
                                          {"starNumber", 903},
                                          {"role1_gunType_4", 2},
                                          {"tool_state_3", 3},
                                          {"hero_coin_value_state", 2},
                                          {"number_grenade", 0}})},
        // Another kind under a key reads as the key's default; the rest of the file is used.
        {"money_as_string.xml", with(realSave(), {{"money", 0}})},
        {"money_as_float.xml", with(realSave(), {{"money", 0}})},
        {"beyond_32_bits.xml", with(realSave(), {{"money", 0}, {"starNumber", 0}, {"playTime", 0}})},
        // Used as they are; nothing clamps them.
        {"levels_out_of_range.xml", with(realSave(), {{"role1_gunType_1", 0},
                                                      {"role1_gunType_2", -1},
                                                      {"role1_gunType_3", 7},
                                                      {"tool_state_1", -5},
                                                      {"tool_state_2", 4},
                                                      {"tool_state_3", 0},
                                                      {"tool_state_5", 9},
                                                      {"survival_state_1", 0},
                                                      {"survival_state_2", -3},
                                                      {"survival_state_3", 12},
                                                      {"hero_life_state", 0},
                                                      {"hero_speed_state", -2},
                                                      {"hero_skill_state", 4},
                                                      {"hero_leader_state", 2147483647},
                                                      {"hero_coin_value_state", -2147483647 - 1},
                                                      {"money", -300},
                                                      {"life_NowRole", -4},
                                                      {"life_TotalRole", 100}})},
        // The last of two entries with one name wins.
        {"duplicate_keys.xml", with(realSave(), {{"money", 9100}, {"isPlayBMG", 0}, {"role1_gunType_2", 3}})},
        {"byte_order_mark.xml", realSave()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        const std::string original = readFile(fixture(c.file));
        launchOver(original);
        EXPECT_EQ(fields(), c.expected);
        EXPECT_TRUE(asideFiles(saveDir).empty()) << "a readable file is never moved aside";
        EXPECT_EQ(readFile(storeFile()), original) << "reading writes nothing";

        // A save as the shop's BACK makes it: one change, then all 31 keys.
        DateSave::playTime += 1;
        DateSave::saveData();
        const std::string saved = readFile(storeFile());
        const auto entries = parseOnce(saved);
        // Every field written as the game's own kind, with the value in memory.
        for (auto [key, value] : c.expected) {
            if (key == "playTime") value += 1;
            const eng::PrefsElement* e = entry(entries, key);
            ASSERT_NE(e, nullptr) << key;
            const bool boolean = key == "isPlayEffect" || key == "isPlayBMG" || key == "rateGameState";
            EXPECT_EQ(e->tag, boolean ? "boolean" : "int") << key;
            if (!boolean) {
                EXPECT_EQ(*e->attribute("value"), std::to_string(value)) << key;
            }
        }
        // What the game does not know survives the save exactly.
        std::vector<eng::PrefsElement> before;
        std::string error;
        eng::PrefsXml::parse(original.substr(original.rfind("<?xml")), before, error);
        for (const auto& e : before) {
            const std::string* name = e.attribute("name");
            if (name && !c.expected.count(*name)) {
                const eng::PrefsElement* kept = entry(entries, *name);
                ASSERT_NE(kept, nullptr) << *name;
                EXPECT_EQ(*kept, e) << *name;
            }
        }
        // A new process reads back what this one holds.
        const Fields held = fields();
        resetProcess();
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        DateSave::getData();
        EXPECT_EQ(fields(), held);
    }
}

// Out-of-range levels reach the screens as they are: the shop shows them and refuses what the rule
// refuses, and a battle set up from them takes each table's fallback.
TEST_F(SaveMatrix, OutOfRangeLevelsArePlayedAsTheyAre) {
    launchOver(readFile(fixture("levels_out_of_range.xml")));
    tapButton("UPGRADE");
    ticks(42);
    auto* shop = dynamic_cast<UpgradePage*>(screenLayer());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->rowLevelLabels[2]->getString(), "LEVEL  7");
    EXPECT_EQ(shop->rowPriceLabels[2]->getString(), "$  3500");
    EXPECT_EQ(shop->rowLevelLabels[0]->getString(), "LEVEL  0");
    EXPECT_EQ(shop->coinLabel->getString(), "-300");
    // Level 7 is past the top; level 0 costs 0 coins, which -300 coins cannot pay: both refused.
    using Type = eng::Button::TouchEventType;
    shop->btnUpgrade_1_Callback(nullptr, Type::ENDED, nullptr);
    shop->btnUpgrade_3_Callback(nullptr, Type::ENDED, nullptr);
    EXPECT_EQ(DateSave::role1_gunType_1, 0);
    EXPECT_EQ(DateSave::role1_gunType_3, 7);
    EXPECT_EQ(DateSave::money, -300);
    DateSave::money = 2000;
    shop->btnUpgrade_3_Callback(nullptr, Type::ENDED, nullptr);
    EXPECT_EQ(DateSave::role1_gunType_3, 7);
    EXPECT_EQ(DateSave::money, 2000);

    // The battle: life falls back to the stored life fields, speed to 0, the coin value to 1.
    resetProcess();
    launchOver(readFile(fixture("levels_out_of_range.xml")));
    tapButton("PLAY");
    ticks(200);
    nlohmann::json state = app::stateDump(tickNumber);
    ASSERT_TRUE(state.contains("battle")) << state.dump(1).substr(0, 400);
    const nlohmann::json& battle = state["battle"];
    EXPECT_EQ(battle["hero"]["maxLife"], 100);
    EXPECT_EQ(battle["hero"]["life"], -4);
    EXPECT_EQ(battle["heroSpeed"], 0);
    EXPECT_EQ(battle["coinValue"], 1);
}

// Files the store cannot read: moved aside byte for byte, the first-run defaults apply, and the next
// save starts a fresh, complete file beside the evidence.
TEST_F(SaveMatrix, UnreadableFilesAreMovedAsideAndPlayStartsFresh) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"nested entity declarations", readFile(fixture("nested_entities.xml"))},
        {"not a save at all", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a root other than map",
         "<?xml version='1.0' ?>\n<prefs><int name=\"money\" value=\"5\" /></prefs>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        LogCapture log;
        launchOver(c.bytes);
        EXPECT_EQ(fields(), firstRun());
        const auto aside = asideFiles(saveDir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.bytes);
        EXPECT_EQ(log.count(aside[0]), 1) << "the log names where the file went";

        DateSave::money = 77;
        DateSave::saveData();
        parseOnce(readFile(storeFile()));
        EXPECT_EQ(readFile(aside[0]), c.bytes);
        resetProcess();
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        DateSave::getData();
        EXPECT_EQ(DateSave::money, 77);
    }
}

// A real save cut at every byte, as a crash in a careless writer or a bad copy would leave it.
TEST_F(SaveMatrix, ASaveTruncatedAtEveryByte) {
    const std::string whole = readFile(fixture("real.xml"));
    ASSERT_GT(whole.size(), 1000u);
    auto* store = eng::KeyValueStore::getInstance();
    int readable = 0;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        const std::string cut = whole.substr(0, n);
        writeFile(storeFile(), cut);
        DateSave::resetToProcessStart();
        store->setDirectory(saveDir.string());
        DateSave::getData();
        const auto aside = asideFiles(saveDir);
        if (aside.empty()) {
            // Only a cut inside the final newline leaves a whole document.
            ++readable;
            EXPECT_EQ(fields(), realSave());
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), cut);
            ASSERT_EQ(fields(), firstRun());
        }
        if (n % 97 == 0 || aside.empty()) {
            // The next save writes a complete file whatever was read.
            DateSave::saveData();
            ASSERT_EQ(parseOnce(readFile(storeFile())).size(), 31u);
        }
    }
    EXPECT_EQ(readable, 1);
}

// Huge saves around the 64 MB bound: a valid one (a huge entry the game does not know beside its own)
// of exactly the bound still gives the player's progress; one byte more, or 100 MB of junk, is moved
// aside byte for byte without being read. None may crash or hang the launch.
TEST_F(SaveMatrix, HugeFilesAroundTheSizeBound) {
    const std::string real = readFile(fixture("real.xml"));
    const std::size_t bound = eng::StoreFileSystem::kMaxFileBytes;
    auto validOfSize = [&](std::size_t size) {
        std::string valid = real.substr(0, real.rfind("</map>"));
        valid += "    <string name=\"blob\">";
        valid.append(size - valid.size() - 17, 'x');
        valid += "</string>\n</map>\n";
        return valid;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool readable;
    };
    std::vector<Case> cases;
    cases.push_back({"valid, at the bound", validOfSize(bound), true});
    cases.push_back({"valid, one byte above", validOfSize(bound + 1), false});
    cases.push_back({"100 MB of junk", std::string(100u << 20, '<'), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.bytes.size() > bound, !c.readable);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        LogCapture log;
        launchOver(c.bytes);
        if (c.readable) {
            EXPECT_EQ(fields(), realSave());
            EXPECT_TRUE(asideFiles(saveDir).empty());
        } else {
            EXPECT_EQ(fields(), firstRun());
            const auto aside = asideFiles(saveDir);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(fs::file_size(aside[0]), c.bytes.size());
            EXPECT_EQ(log.count("larger than 64 MB"), 1);
        }
        DateSave::saveData();
        EXPECT_FALSE(eng::KeyValueStore::getInstance()->lastWriteFailed());
    }
}

// Names that are no regular file: a FIFO would block the launch for ever and a link to /dev/zero
// would fill memory. Each is looked at before a byte is read, logged once, moved aside as it is (the
// link stays a link, what it points at untouched), and the first-run defaults apply.
TEST_F(SaveMatrix, ASaveThatIsNoRegularFileIsMovedAsideUnread) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& save, const fs::path& outside)> plant;
        fs::file_type asideType;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& save, const fs::path&) { ASSERT_EQ(mkfifo(save.c_str(), 0600), 0); },
         fs::file_type::fifo},
        {"a link to a FIFO",
         [](const fs::path& save, const fs::path& outside) {
             ASSERT_EQ(mkfifo((outside / "fifo").c_str(), 0600), 0);
             fs::create_symlink(outside / "fifo", save);
         },
         fs::file_type::symlink},
        {"a link to /dev/zero",
         [](const fs::path& save, const fs::path&) { fs::create_symlink("/dev/zero", save); },
         fs::file_type::symlink},
        {"a link to a folder",
         [](const fs::path& save, const fs::path& outside) {
             fs::create_directories(outside / "folder");
             writeFile(outside / "folder" / "keep.txt", "evidence");
             fs::create_directory_symlink(outside / "folder", save);
         },
         fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetProcess();
        const fs::path outside = root / "outside";
        fs::remove_all(saveDir);
        fs::remove_all(outside);
        fs::create_directories(saveDir);
        fs::create_directories(outside);
        c.plant(storeFile(), outside);
        LogCapture log;
        launch();
        tick();
        EXPECT_EQ(fields(), firstRun());
        EXPECT_EQ(log.count("not a regular file"), 1);
        EXPECT_EQ(log.count(storeFile().string() + " could not be read"), 1);
        const auto aside = asideFiles(saveDir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.asideType);

        DateSave::money = 5;
        DateSave::saveData();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storeFile())));
        EXPECT_EQ(parseOnce(readFile(storeFile())).size(), 31u);
        if (fs::exists(outside / "folder")) {
            EXPECT_EQ(readFile(outside / "folder" / "keep.txt"), "evidence");
        }
    }
}

// A folder where the save file should be: it is moved aside with what it holds, and saves go on.
TEST_F(SaveMatrix, AFolderWhereTheFileShouldBe) {
    fs::create_directories(storeFile());
    writeFile(storeFile() / "keep.txt", "evidence");
    LogCapture log;
    launch();
    tick();
    EXPECT_EQ(fields(), firstRun());
    const auto aside = asideFiles(saveDir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(fs::path(aside[0]) / "keep.txt"), "evidence");

    tapButton("UPGRADE");
    ticks(42);
    tapButton("BACK");
    ticks(42);
    EXPECT_TRUE(fs::is_regular_file(storeFile()));
    EXPECT_FALSE(eng::KeyValueStore::getInstance()->lastWriteFailed());
    const auto entries = parseOnce(readFile(storeFile()));
    ASSERT_NE(entry(entries, "playTime"), nullptr);
    EXPECT_EQ(*entry(entries, "playTime")->attribute("value"), "1");
}

} // namespace
} // namespace reliability
