// The run loop in-process, with a probe application in place of the game: the clock each tick
// reads, the main loop stopped and restarted, the game ending the loop early, the start-up checks.
#include "Dumps.h"
#include "Harness.h"

#include "assets/storage/SaveFolderLock.h"
#include "base/Clock.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/View.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerTouchAllAtOnce.h"
#include "input/Touch.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A screen layer that reports every main-loop step.
class ProbeLayer : public eng::Layer {
public:
    // May stay empty, in which case a step goes unreported.
    std::function<void()> onStep;
    void update(float) override {
        if (onStep) onStep();
    }
    // The dump test expects this name as the current screen.
    std::string typeName() const override { return "ProbeLayer"; }
};

// One touch event as the game sees it: the tick, the kind, and each finger's ID and design point.
struct SeenTouches {
    uint64_t tick = 0;
    char kind = '?'; // b(egan), m(oved), e(nded), c(ancelled)
    std::vector<std::pair<int, eng::Vec2>> touches;
};

// Belongs to the fixture and not to the application, because the application is handed to runMain
// as a unique_ptr while the tests read these records after the run has returned.
struct Probe {
    std::vector<int64_t> clockAtStep; // the wall clock each main-loop step read
    // The default of -1 equals no step count, so the run then lasts until --frames is reached.
    int64_t endAfterSteps = -1;       // Director::end() after this many steps
    std::vector<SeenTouches> seen;
};

class ProbeApplication : public eng::Application {
public:
    explicit ProbeApplication(Probe& p) : probe(p) {}
    bool applicationDidFinishLaunching() override {
        auto* director = eng::Director::getInstance();
        // With the design width fixed at 640, a device 720 pixels wide has a scale of 720 / 640 =
        // 1.125. The default device of 640x960 has a scale of 1.
        director->getView()->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
        auto* scene = eng::Scene::create();
        auto* layer = new ProbeLayer();
        layer->autorelease();
        layer->onStep = [this] {
            // Recorded before the check for the end, so the size is the number of the current step
            // counted from 1, and the step that ends the loop is recorded as well.
            probe.clockAtStep.push_back(eng::wallClockSeconds());
            if (static_cast<int64_t>(probe.clockAtStep.size()) == probe.endAfterSteps)
                eng::Director::getInstance()->end();
        };
        // Without this the layer gets no update() calls and no step is recorded.
        layer->scheduleUpdate();
        auto* listener = eng::EventListenerTouchAllAtOnce::create();
        // Builds one callback per kind of event. The letter is copied into each callback, so the
        // four listeners below can share this code and still be told apart in the records.
        auto record = [this](char kind) {
            return [this, kind](const std::vector<eng::Touch*>& touches, eng::Event*) {
                SeenTouches seen{eng::Director::getInstance()->getTicks(), kind, {}};
                for (auto* t : touches)
                    seen.touches.emplace_back(t->getID(), t->getLocation());
                probe.seen.push_back(seen);
            };
        };
        listener->onTouchesBegan = record('b');
        listener->onTouchesMoved = record('m');
        listener->onTouchesEnded = record('e');
        listener->onTouchesCancelled = record('c');
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        scene->addChild(layer);
        director->runWithScene(scene);
        return true;
    }
    // The script commands background and foreground arrive here. Stopping the animation halts the
    // layer's steps while the harness goes on counting ticks, and the tests on the clock and on
    // the frame counts rely on that difference.
    void applicationDidEnterBackground() override { eng::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { eng::Director::getInstance()->startAnimation(); }

private:
    // Not owned. The fixture's record has to outlive the application and the callbacks that write
    // to it.
    Probe& probe;
};

class HarnessRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        // The probe loads nothing, but a resource folder must hold one of the game's files.
        fs::create_directories(dir / "res" / "font");
        std::ofstream(dir / "res" / "font" / "font.ttf") << "";
    }

    // Runs the whole program in this process and returns its exit status. A script is first
    // written to a file and passed with --input; an empty one adds no flag. The common flags come
    // first, so a test names just what it varies.
    int run(std::vector<std::string> args, const std::string& script = "") {
        if (!script.empty()) {
            std::ofstream(dir / "script.txt") << script;
            args.push_back("--input");
            args.push_back((dir / "script.txt").string());
        }
        std::vector<std::string> all = {"squadrun",   "--headless",           "--res", (dir / "res").string(),
                                        "--save-dir", (dir / "save").string()};
        all.insert(all.end(), args.begin(), args.end());
        // Filled after the list of strings is complete, because adding to that list later could
        // move the strings and leave these pointers dangling.
        std::vector<const char*> argv;
        for (const auto& a : all)
            argv.push_back(a.c_str());
        return app::runMain(static_cast<int>(argv.size()), argv.data(),
                            [this] { return std::make_unique<ProbeApplication>(probe); });
    }

    nlohmann::json readJson(const std::string& name) {
        std::ifstream file(dir / name);
        EXPECT_TRUE(file) << name;
        // With exceptions turned off, text that is not JSON gives a discarded value instead of a
        // parse error being thrown. A file that cannot be opened has already been reported by
        // name.
        return nlohmann::json::parse(file, nullptr, false);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    support::ScratchDir scratch{"squadrun-harness"};
    fs::path dir;
    Probe probe;
};

TEST(ClockAtTick, AdvancesOneSecondEveryFortyTicks) {
    struct Case {
        int64_t start, tick, seconds;
    };
    // The result is start + (tick - 1) / 40 in whole numbers. Tick 1 reads the start time itself,
    // tick 40 still adds 39 / 40 = 0, and tick 41 adds 1. Tick 30000 gives 29999 / 40 = 749.
    for (auto c : {Case{1000, 1, 1000}, Case{1000, 40, 1000}, Case{1000, 41, 1001}, Case{1000, 80, 1001},
                   Case{1000, 81, 1002}, Case{0, 30000, 749}})
        EXPECT_EQ(app::clockAtTick(c.start, c.tick), c.seconds) << c.start << " at tick " << c.tick;
}

// The clock counts every tick, also those in which the main loop is stopped.
TEST_F(HarnessRun, ClockCountsTicksWhileTheMainLoopIsStopped) {
    ASSERT_EQ(run({"--frames", "100", "--clock", "5000"}, "30 background\n60 foreground\n"), 0);
    // Steps ran at ticks 1..29 and 60..100.
    ASSERT_EQ(probe.clockAtStep.size(), 29u + 41u);
    // The first 29 entries are ticks 1 to 29, so entry i is tick i + 1. After the pause entry i is
    // tick i + 31. Entry 29 is therefore tick 60 and reads 5000 + 59 / 40 = 5001, although it is
    // just the thirtieth step.
    EXPECT_EQ(probe.clockAtStep[0], 5000);
    EXPECT_EQ(probe.clockAtStep[28], 5000);    // tick 29
    EXPECT_EQ(probe.clockAtStep[29], 5001);    // tick 60
    EXPECT_EQ(probe.clockAtStep[49], 5001);    // tick 80
    EXPECT_EQ(probe.clockAtStep[50], 5002);    // tick 81
    EXPECT_EQ(probe.clockAtStep.back(), 5002); // tick 100
}

// Script points go to device pixels and come back through the engine's touch path unchanged;
// touches of one kind in one tick share an event, and a tap lifts first thing the next tick.
TEST_F(HarnessRun, ScriptTouchesReachTheGameInDesignUnits) {
    ASSERT_EQ(run({"--frames", "6", "--device", "720x1280"}, "3 down 1 100 200.5\n"
                                                             "3 tap 320 910.4\n"
                                                             "4 move 1 150 250\n"
                                                             "5 down 2 0 0\n"
                                                             "5 up 1 150 250\n"
                                                             "6 cancel 2 0 0\n"),
              0);
    // Must hold before the loop below, which uses the same index for both lists.
    ASSERT_EQ(probe.seen.size(), 6u);
    struct Expected {
        uint64_t tick;
        char kind;
        size_t count;
    };
    // The down and the tap of tick 3 arrive as one event with two fingers. In tick 4 the lift of
    // that tap comes before the move, although the script itself has just the move there.
    const Expected expected[] = {{3, 'b', 2}, {4, 'e', 1}, {4, 'm', 1},
                                 {5, 'b', 1}, {5, 'e', 1}, {6, 'c', 1}};
    for (size_t i = 0; i < probe.seen.size(); ++i) {
        EXPECT_EQ(probe.seen[i].tick, expected[i].tick) << i;
        EXPECT_EQ(probe.seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(probe.seen[i].touches.size(), expected[i].count) << i;
    }
    const auto& began = probe.seen[0].touches;
    EXPECT_FLOAT_EQ(began[0].second.x, 100.0f);
    EXPECT_FLOAT_EQ(began[0].second.y, 200.5f);
    // 910.4 has no exact binary form and is scaled to pixels and back, so a small error is
    // allowed. The values 100 and 200.5 stay exact when multiplied by 1.125.
    EXPECT_NEAR(began[1].second.x, 320.0f, 1e-3);
    EXPECT_NEAR(began[1].second.y, 910.4f, 1e-3);
    EXPECT_EQ(probe.seen[1].touches[0].first, began[1].first); // the tap's own finger lifts
    EXPECT_NEAR(probe.seen[1].touches[0].second.y, 910.4f, 1e-3);
    EXPECT_FLOAT_EQ(probe.seen[2].touches[0].second.x, 150.0f);
}

TEST_F(HarnessRun, DumpsSayFrameNAndCountMainLoopTicks) {
    ASSERT_EQ(run({"--frames", "50", "--dump-scene", path("scene.json"), "--dump-state", path("state.json")},
                  "10 background\n15 dump-state " + path("mid.json") + "\n20 foreground\n"),
              0);
    auto scene = readJson("scene.json");
    EXPECT_EQ(scene["frame"], 50);
    // The main loop is stopped in ticks 10 to 19, which leaves 50 - 10 = 40 steps. The dump
    // requested at tick 15 falls into that pause and is still written, with the harness's own tick
    // as its frame.
    EXPECT_EQ(scene["directorFrames"], 40);
    EXPECT_EQ(scene["visibleSize"], nlohmann::json::array({640, 960}));
    EXPECT_EQ(scene["root"]["type"], "Scene");
    auto state = readJson("state.json");
    EXPECT_EQ(state["frame"], 50);
    EXPECT_EQ(state["screen"], "ProbeLayer");
    EXPECT_TRUE(state["save"].is_object());
    EXPECT_TRUE(state["audio"]["music"].is_null());
    EXPECT_TRUE(state["bridge"].is_object());
    EXPECT_EQ(readJson("mid.json")["frame"], 15);
}

TEST_F(HarnessRun, DumpsAreWrittenWhenTheGameEndsTheMainLoop) {
    // Far below the 1000 frames asked for, so the dumps must carry the tick at which the loop
    // ended and not the requested number.
    probe.endAfterSteps = 12;
    ASSERT_EQ(
        run({"--frames", "1000", "--dump-scene", path("scene.json"), "--dump-state", path("state.json")}), 0);
    EXPECT_EQ(readJson("scene.json")["frame"], 12);
    EXPECT_EQ(readJson("scene.json")["directorFrames"], 12);
    EXPECT_EQ(readJson("state.json")["frame"], 12);
}

TEST_F(HarnessRun, HeadlessWithoutFramesRunsUntilTheGameEnds) {
    // With no frame count given, this is what ends the run.
    probe.endAfterSteps = 300;
    ASSERT_EQ(run({"--dump-state", path("state.json")}), 0);
    EXPECT_EQ(readJson("state.json")["frame"], 300);
}

TEST_F(HarnessRun, TheStateDumpHookAddsTheGamesParts) {
    // The hook can add to the JSON because it is called before the file is written.
    app::setStateDumpHook([](nlohmann::json& out) { out["save"]["money"] = 7; });
    int status = run({"--frames", "1", "--dump-state", path("state.json")});
    // The hook is global and outlasts a run. It is taken out before the assertion, which would
    // leave the function on failure and let the hook reach later tests.
    app::setStateDumpHook(nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readJson("state.json")["save"]["money"], 7);
}

TEST_F(HarnessRun, AnUnwritableDumpIsAFailureNotASuccess) {
    // The parent folders do not exist and are not created for a dump. The status is 1, unlike the
    // 2 given for a wrong command line.
    EXPECT_EQ(run({"--frames", "1", "--dump-state", path("no/such/folder/state.json")}), 1);
}

TEST_F(HarnessRun, StartUpChecksNameThePath) {
    std::string resolved;
    auto missing = path("missing-res");
    EXPECT_EQ(app::resolveResDir(missing, nullptr, resolved),
              "the resource folder " + missing + " does not exist");
    EXPECT_EQ(app::resolveResDir(path("res"), nullptr, resolved), "");
    // A folder, but a wrong one: none of the game's files in it.
    fs::create_directories(dir / "empty-res" / "font");
    std::ofstream(dir / "empty-res" / "font.ttf") << "not in its place";
    EXPECT_EQ(app::resolveResDir(path("empty-res"), nullptr, resolved),
              "the resource folder " + path("empty-res") +
                  " holds none of the game's files (font/font.ttf, font/Impact.ttf, sound/bg1.mp3, "
                  "upgradeui/btn_1.png)");

    // A save folder below a regular file can never be created.
    std::ofstream(dir / "file") << "x";
    auto blocked = path("file/save");
    eng::SaveFolderLock lock;
    auto error = app::resolveSaveDir(blocked, resolved, lock);
    EXPECT_EQ(error.rfind("cannot create the save folder " + blocked, 0), 0u) << error;

    auto nested = path("a/b/c");
    EXPECT_EQ(app::resolveSaveDir(nested, resolved, lock), "");
    EXPECT_TRUE(fs::is_directory(nested));
    // The write probe is cleaned up; the lock file stays, empty.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(nested))
        names.push_back(e.path().filename().string());
#ifdef __EMSCRIPTEN__
    EXPECT_EQ(names, std::vector<std::string>{}); // no file locks there: the folder is not touched
#else
    EXPECT_EQ(names, std::vector<std::string>{"squadrun.lock"});
#endif
}

} // namespace
