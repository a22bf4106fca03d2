// I/O faults under the real game: a purchase in the shop whose save fails at one step of the write,
// through the store's file-system seam, and a save folder that stops taking files in the middle of
// play, on the real file system. The old file stays whole, the failure is told once, play goes on,
// and the first save that works again carries everything.
#include "ReliabilityFixture.h"

#include "CommandLine.h"
#include "Monkey.h"
#include "SaveNotice.h"

#include "director/Director.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "scene/Label.h"
#include "shell/GameNames.h"
#include "support/FaultyFileSystem.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace reliability {
namespace {

using Step = support::FaultyFileSystem::Step;

// The faults of a sick disk, each with the error its failing call reports.
struct Fault {
    Step step;
    int error;
    bool operator==(const Fault&) const = default;
};
constexpr Fault kNoFault{Step::None, 0};
constexpr Fault kWriteFault{Step::Write, EIO};
constexpr Fault kFullDisk{Step::PartialWrite, ENOSPC};
constexpr Fault kSyncFault{Step::Sync, EIO};
constexpr Fault kRenameFault{Step::Rename, EACCES};

void inject(support::FaultyFileSystem& files, Fault fault) {
    files.failing = fault.step;
    files.error = fault.error;
}

class IoFaults : public GameRun {
protected:
    void toShop() {
        tapButton("UPGRADE");
        ticks(42);
        ASSERT_NE(dynamic_cast<UpgradePage*>(screenLayer()), nullptr);
    }
    void toMenu() {
        tapButton("BACK");
        ticks(42);
        ASSERT_NE(dynamic_cast<FirstPage*>(screenLayer()), nullptr);
    }
    std::string shopCoins() const {
        return dynamic_cast<UpgradePage*>(screenLayer())->coinLabel->getString();
    }
    std::string menuCoins() const { return dynamic_cast<FirstPage*>(screenLayer())->coinLabel->getString(); }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(saveDir))
            out.push_back(e.path().filename().string());
        return out;
    }

    // A fresh read of whatever is on disk now, as the next process would see it.
    static int storedInt(const fs::path& dir, const char* key) {
        eng::KeyValueStore next(dir.string());
        next.setFileName(kSaveFileName);
        return next.getIntegerForKey(key, -1);
    }
};

TEST_F(IoFaults, AFailedSaveKeepsTheOldFileIsToldOnceAndPlayGoesOn) {
    struct Case {
        const char* label;
        Fault fault;
        const char* told; // the step the one log line names
    };
    for (const Case& c : std::vector<Case>{{"failed write", kWriteFault, "write of"},
                                           {"full disk", kFullDisk, "No space left on device"},
                                           {"failed fsync", kSyncFault, "fsync of"},
                                           {"failed rename", kRenameFault, "rename of"}}) {
        SCOPED_TRACE(c.label);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        const std::string original = readFile(fixture("real.xml"));
        writeFile(storeFile(), original);
        support::FaultyFileSystem files;
        eng::KeyValueStore::getInstance()->setFileSystem(&files);
        launch();
        tick();
        toShop();

        inject(files, c.fault);
        LogCapture log;
        // Two purchases (500 and 500 coins) and the way back to the menu: three saves, all failing.
        tapButton("rowButtons[2]");
        tapButton("rowButtons[3]");
        EXPECT_EQ(DateSave::role1_gunType_3, 2);
        EXPECT_EQ(DateSave::role1_gunType_4, 2);
        EXPECT_EQ(DateSave::money, 1750);
        EXPECT_EQ(shopCoins(), "1750") << "the shop goes on with the values in memory";
        toMenu();
        EXPECT_EQ(menuCoins(), "1750");
        EXPECT_EQ(DateSave::playTime, 15);

        EXPECT_EQ(readFile(storeFile()), original) << "the old file is untouched";
        EXPECT_EQ(folderNames(), std::vector<std::string>{"squadrun.xml"}) << "no temporary file is left";
        ASSERT_EQ(log.count("could not save"), 1) << "told once, not once per save";
        EXPECT_NE(log.lines[0].find(c.told), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(storeFile().string()), std::string::npos) << log.lines[0];
        EXPECT_TRUE(eng::KeyValueStore::getInstance()->lastWriteFailed());

        // The disk recovers: the next save writes everything the failed ones held.
        inject(files, kNoFault);
        toShop();
        tapButton("rowButtons[4]");
        EXPECT_FALSE(eng::KeyValueStore::getInstance()->lastWriteFailed());
        EXPECT_EQ(storedInt(saveDir, "money"), 1250);
        EXPECT_EQ(storedInt(saveDir, "role1_gunType_3"), 2);
        EXPECT_EQ(storedInt(saveDir, "role1_gunType_5"), 2);
        EXPECT_EQ(storedInt(saveDir, "playTime"), 15);
        eng::KeyValueStore::getInstance()->setFileSystem(nullptr);
    }
}

// The player is told over the game while the saves fail, with the reason, and play goes on under the
// notice; a save that works again takes it away.
TEST_F(IoFaults, WhileSavesFailANoticeOverTheGameNamesTheReason) {
    struct Case {
        const char* label;
        Fault fault;
        const char* reason;
    };
    for (const Case& c :
         std::vector<Case>{{"full disk", kFullDisk, "No space left on device"},
                           {"read-only folder", {Step::Open, EROFS}, "Read-only file system"},
                           {"no descriptors left", {Step::Open, EMFILE}, "Too many open files"}}) {
        SCOPED_TRACE(c.label);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        writeFile(storeFile(), readFile(fixture("real.xml")));
        support::FaultyFileSystem files;
        eng::KeyValueStore::getInstance()->setFileSystem(&files);
        launch();
        app::SaveNotice notice;
        tick();
        notice.afterTick();
        EXPECT_EQ(eng::Director::getInstance()->getNotificationNode(), nullptr);
        toShop();

        inject(files, c.fault);
        tapButton("rowButtons[2]");
        notice.afterTick();
        auto* shown = dynamic_cast<eng::Label*>(eng::Director::getInstance()->getNotificationNode());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getString().rfind("PROGRESS IS NOT BEING SAVED\n", 0), 0u) << shown->getString();
        // The reason as this system words it ("No space left on device", "Read-only file system", ...).
        EXPECT_NE(shown->getString().find(std::strerror(c.fault.error)), std::string::npos)
            << shown->getString();
        // The notice takes no touches: the shop's buttons still work under it.
        toMenu();
        notice.afterTick();
        EXPECT_EQ(eng::Director::getInstance()->getNotificationNode(), shown);

        inject(files, kNoFault);
        toShop();
        tapButton("rowButtons[3]");
        notice.afterTick();
        EXPECT_EQ(eng::Director::getInstance()->getNotificationNode(), nullptr);
        EXPECT_TRUE(notice.text().empty());
        eng::KeyValueStore::getInstance()->setFileSystem(nullptr);
    }
}

// The real file system, no seam: the save folder is taken away in the middle of play (replaced by a
// plain file, or made read-only when the test does not run as root, who could still write).
TEST_F(IoFaults, ASaveFolderThatStopsTakingFilesIsToldOnceAndPlayGoesOn) {
    struct Case {
        const char* label;
        std::function<bool(const fs::path&)> breakFolder; // false: the case cannot be made here
        std::function<void(const fs::path&)> mendFolder;
    };
    const fs::path parked = root / "parked";
    const std::vector<Case> cases = {
        {"a file in the folder's place",
         [&](const fs::path& dir) {
             fs::rename(dir, parked);
             writeFile(dir, "not a folder");
             return true;
         },
         [&](const fs::path& dir) {
             fs::remove(dir);
             fs::rename(parked, dir);
         }},
        {"a read-only folder",
         [](const fs::path& dir) {
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             // Root writes through permission bits; then this case proves nothing.
             const fs::path probe = dir / "probe";
             std::ofstream(probe) << "x";
             if (fs::exists(probe)) {
                 fs::remove(probe);
                 return false;
             }
             return true;
         },
         [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        const std::string original = readFile(fixture("real.xml"));
        writeFile(storeFile(), original);
        launch();
        tick();
        toShop();

        if (!c.breakFolder(saveDir)) {
            c.mendFolder(saveDir);
            std::printf("skipped %s: running as root\n", c.label);
            continue;
        }
        LogCapture log;
        tapButton("rowButtons[2]");
        tapButton("rowButtons[3]");
        toMenu();
        tapButton("UPGRADE");
        ticks(42);
        EXPECT_EQ(DateSave::money, 1750);
        EXPECT_EQ(shopCoins(), "1750");
        EXPECT_EQ(log.count("could not save"), 1);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines[0].find(storeFile().string()), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("the game plays on"), std::string::npos) << log.lines[0];

        c.mendFolder(saveDir);
        EXPECT_EQ(readFile(storeFile()), original) << "the old file survived";
        tapButton("rowButtons[4]");
        EXPECT_FALSE(eng::KeyValueStore::getInstance()->lastWriteFailed());
        EXPECT_EQ(storedInt(saveDir, "money"), 1250);
        EXPECT_EQ(storedInt(saveDir, "playTime"), 15);
    }
}

// Random play while the disk fails on and off, a different way each time: every invariant holds, the
// game never stops, each bad spell is told once at most, and once the disk is well again the next save
// puts exactly what the game holds on disk.
TEST_F(IoFaults, TheMonkeyPlaysOnThroughAFlakyDisk) {
    fs::copy_file(fixture("rich.xml"), storeFile());
    support::FaultyFileSystem files;
    eng::KeyValueStore::getInstance()->setFileSystem(&files);
    launch();
    app::Options options;
    options.headless = true;
    options.clock = kClock;
    app::Monkey monkey(18, options);
    monkey.start();

    const Fault spells[] = {kNoFault, kFullDisk,  kNoFault, kRenameFault,
                            kNoFault, kSyncFault, kNoFault, kWriteFault};
    constexpr int kSpell = 600;
    LogCapture log;
    int failingSpells = 0;
    for (int t = 0; t < 8 * kSpell; ++t) {
        if (t % kSpell == 0) {
            inject(files, spells[t / kSpell]);
            failingSpells += spells[t / kSpell] != kNoFault;
        }
        tick([&](int64_t at, float scale, float height, std::vector<eng::InputEvent>& out) {
            monkey.eventsForTick(at, scale, height, out);
        });
        ASSERT_TRUE(monkey.checkAfterTick(tickNumber)) << monkey.failure() << "\n"
                                                       << monkey.summary(tickNumber);
    }
    EXPECT_GT(log.count("could not save"), 0)
        << "no save fell in a bad spell: " << monkey.summary(tickNumber);
    EXPECT_LE(log.count("could not save"), failingSpells);

    inject(files, kNoFault);
    DateSave::saveData();
    ASSERT_FALSE(eng::KeyValueStore::getInstance()->lastWriteFailed());
    nlohmann::json held;
    DateSave::dumpState(held);
    DateSave::resetToProcessStart();
    eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
    DateSave::getData();
    nlohmann::json read;
    DateSave::dumpState(read);
    EXPECT_EQ(read, held);
    eng::KeyValueStore::getInstance()->setFileSystem(nullptr);
}

} // namespace
} // namespace reliability
