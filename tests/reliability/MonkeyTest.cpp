// The monkey in-process over the real game: a seed repeats its run, the replay it keeps plays the
// same run back through the input-script path, and each invariant catches the fault it is there for.
// Then the real program: its flag's usage errors and a clean run's report.
#include "ReliabilityFixture.h"

#include "CommandLine.h"
#include "Dumps.h"
#include "InputScript.h"
#include "Monkey.h"
#include "ScriptPlayer.h"
#include "menus/FirstPage.h"

#include <cmath>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace reliability {
namespace {

class MonkeyRun : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        options.headless = true;
        options.clock = kClock;
        options.frames = 0;
    }

    // Launches over a fresh copy of the save `name` and lets the monkey play `n` ticks; false when an
    // invariant broke.
    bool play(app::Monkey& monkey, int n) {
        for (int i = 0; i < n; ++i) {
            tick([&](int64_t t, float scale, float height, std::vector<eng::InputEvent>& out) {
                monkey.eventsForTick(t, scale, height, out);
            });
            if (!monkey.checkAfterTick(tickNumber)) return false;
        }
        return true;
    }

    void startFrom(const std::string& save) {
        resetProcess();
        fs::remove_all(saveDir);
        fs::create_directories(saveDir);
        fs::copy_file(fixture(save), storeFile());
        launch();
    }

    // What two runs must agree on: the whole state dump (progress, battle, audio, bridge) and the tree.
    nlohmann::json snapshot() const {
        nlohmann::json out;
        out["state"] = app::stateDump(tickNumber);
        out["scene"] = app::sceneDump(tickNumber);
        out["file"] = readFile(storeFile());
        return out;
    }

    app::Options options;
};

TEST_F(MonkeyRun, ASeedRepeatsItsRunAndTheReplayPlaysItBack) {
    constexpr int kTicks = 6000;
    startFrom("rich.xml");
    app::Monkey first(11, options);
    first.start();
    ASSERT_TRUE(play(first, kTicks)) << first.failure() << " at tick " << first.failedTick();
    const nlohmann::json expected = snapshot();
    const std::string replay = first.replayScript();
    EXPECT_GT(first.eventCount(), 2000u);
    EXPECT_LT(DateSave::money, 40000) << "the run spent no coins: " << first.summary(kTicks);

    startFrom("rich.xml");
    app::Monkey second(11, options);
    second.start();
    ASSERT_TRUE(play(second, kTicks)) << second.failure();
    EXPECT_EQ(second.replayScript(), replay);
    EXPECT_EQ(snapshot(), expected);

    // The replay through the ordinary script player, as `--input` would play it.
    auto parsed = app::parseInputScript(replay, "replay.txt");
    ASSERT_TRUE(parsed.script) << parsed.error;
    startFrom("rich.xml");
    app::ScriptPlayer player(std::move(*parsed.script));
    for (int i = 0; i < kTicks; ++i)
        tick([&](int64_t t, float scale, float height, std::vector<eng::InputEvent>& out) {
            player.eventsForTick(t, scale, height, out);
        });
    EXPECT_EQ(snapshot(), expected);

    startFrom("rich.xml");
    app::Monkey other(12, options);
    other.start();
    ASSERT_TRUE(play(other, 2000)) << other.failure();
    EXPECT_NE(other.replayScript().substr(0, 2000), replay.substr(0, 2000)) << "another seed, another run";
}

// Coins, stars and the run count 7 below the top of 32 bits: the first runs reach it, and from there
// every addition stops at the top, so no invariant sees a counter wrap to a negative number.
TEST_F(MonkeyRun, FromCountersAtTheTopTheInvariantsHold) {
    constexpr int kStart = 2147483640;
    startFrom("at_the_limit.xml");
    // Played until the run count and the stars have both reached the top (a few thousand ticks).
    app::Monkey monkey(1, options);
    monkey.start();
    constexpr int kTop = 2147483647;
    int ticks = 0;
    while (ticks < 30000 && (DateSave::playTime != kTop || DateSave::starNumber != kTop)) {
        ASSERT_TRUE(play(monkey, 500)) << monkey.failure() << " at tick " << monkey.failedTick();
        ticks += 500;
    }
    EXPECT_EQ(DateSave::playTime, kTop) << "the run never reached the top: " << monkey.summary(ticks);
    EXPECT_EQ(DateSave::starNumber, kTop) << monkey.summary(ticks);
    ASSERT_TRUE(play(monkey, 1000)) << monkey.failure() << " at tick " << monkey.failedTick();
    EXPECT_GE(DateSave::money, kStart - 31500);
}

// Each row breaks the game the way a faulty writer would, between two ticks; the next check must
// name the broken rule, and the failure must leave a replay that parses.
TEST_F(MonkeyRun, EachInvariantCatchesItsFault) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& storeFile)> breakIt;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"coins taken outside the shop",
         [](const fs::path&) {
             DateSave::money -= 10;
             DateSave::saveData();
         },
         "outside the shop"},
        {"a level raised by two",
         [](const fs::path&) {
             DateSave::tool_state_2 += 2;
             DateSave::saveData();
         },
         "only ever rises by one"},
        {"a level raised past 3", // role1_gunType_1 is 3 in the save
         [](const fs::path&) {
             DateSave::role1_gunType_1 += 1;
             DateSave::saveData();
         },
         "left 1..3"},
        {"playTime counted down",
         [](const fs::path&) {
             DateSave::playTime -= 1;
             DateSave::saveData();
         },
         "playTime went down"},
        {"stars counted down",
         [](const fs::path&) {
             DateSave::starNumber -= 1;
             DateSave::saveData();
         },
         "starNumber went down"},
        {"a change never saved",
         [](const fs::path&) {
             DateSave::saveData();
             DateSave::starNumber += 5;
         },
         "starNumber"},
        {"the file broken behind the store's back",
         [](const fs::path& file) {
             DateSave::saveData();
             writeFile(file, "<map><int name=");
         },
         "does not parse"},
        {"a second achievements page over the first",
         [](const fs::path&) {
             auto* scene = eng::Director::getInstance()->getRunningScene();
             auto* menu = dynamic_cast<FirstPage*>(scene->getChildren().at(0));
             menu->addAchievementPage();
             menu->addAchievementPage();
         },
         "2 achievements pages"},
        {"a node thrown to infinity",
         [](const fs::path&) {
             eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
             scene->getChildren().at(0)->getChildren().at(0)->setPositionY(INFINITY);
         },
         "non-finite"},
    };
    const fs::path cwd = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        startFrom("real.xml");
        app::Monkey monkey(5, options);
        monkey.start();
        // A few ticks of play on the main menu first.
        ASSERT_TRUE(play(monkey, 5)) << monkey.failure();
        ASSERT_EQ(screenLayer()->typeName(), "FirstPage");
        c.breakIt(storeFile());
        EXPECT_FALSE(play(monkey, 1));
        EXPECT_NE(monkey.failure().find(c.expected), std::string::npos) << monkey.failure();
        EXPECT_EQ(monkey.failedTick(), 6);

        fs::current_path(root);
        EXPECT_EQ(monkey.finish(6), 3);
        fs::current_path(cwd);
        const std::string script = readFile(root / "monkey-5-replay.txt");
        EXPECT_NE(script.find("failed at tick 6"), std::string::npos) << script.substr(0, 300);
        EXPECT_NE(script.find("6 dump-state"), std::string::npos);
        EXPECT_TRUE(app::parseInputScript(script, "replay").script)
            << app::parseInputScript(script, "r").error;
        EXPECT_EQ(readFile(root / "monkey-5-save.xml"), readFile(fixture("real.xml")))
            << "the save the run began with goes beside the replay";
    }
}

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome runProgram(const std::string& args) {
    Outcome out;
    std::string command = std::string(SQUADRUN_LAB_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.output.append(buf, n);
    int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST_F(MonkeyRun, TheProgramsFlag) {
    const std::string res = std::string(" --res ") + SQUADRUN_RES_DIR + " --save-dir " + saveDir.string();
    struct Usage {
        const char* args;
        const char* message;
    };
    for (auto [args, message] : std::vector<Usage>{
             {"--monkey 1 --frames 10", "needs --headless"},
             {"--monkey 1 --headless", "needs --frames"},
             {"--monkey -1 --headless --frames 10", "expected a whole number"},
             {"--monkey x --headless --frames 10", "expected a whole number"},
             {"--monkey 1 --headless --frames 10 --input /dev/null", "cannot be combined with --input"}}) {
        Outcome r = runProgram(std::string(args) + res);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << args << "\n" << r.output;
    }

    fs::copy_file(fixture("rich.xml"), storeFile());
    Outcome r = runProgram("--headless --frames 3000 --monkey 4" + res);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("monkey: seed 4: 3000 ticks"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("monkey: 0 invariant failures"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("resident MB every 1000 ticks:"), std::string::npos) << r.output;
}

} // namespace
} // namespace reliability
