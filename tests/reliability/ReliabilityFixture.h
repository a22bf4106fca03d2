/*
 * Runs the whole game inside a gtest process and drives it tick by tick with synthetic touches. A
 * test puts a save at storeFile(), calls launch(), then advances play through tick(), ticks() or
 * tapButton(), which all end in the director's tick. The store, director, file utilities and audio
 * engine are singletons shared by the whole process, so resetProcess() has to come before each
 * further launch within a test. The fixture owns the platform and the application, while the
 * director and the audio engine are handed plain pointers into the platform.
 */
#pragma once

// The real game on the headless backend, launched the way the program launches it, over a save
// folder of the test's own. Every case starts from a process-start state.

#include "Dumps.h"
#include "Harness.h"

#include "assets/FileUtils.h"
#include "assets/audio/AudioEngine.h"
#include "assets/jni/JavaBridge.h"
#include "assets/storage/KeyValueStore.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/Scene.h"
#include "shell/GameApplication.h"
#include "state/DateSave.h"
#include "support/LogCapture.h"
#include "support/ProcessReset.h"
#include "support/Scratch.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace reliability {

namespace fs = std::filesystem;

using support::readFile;

// The stream is a temporary, so the file is closed when the statement ends and can be read back at
// once. A failed open or write goes unreported.
inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline fs::path fixture(const std::string& name) {
    return fs::path(SQUADRUN_TEST_FIXTURES) / "saves" / name;
}

using support::LogCapture;

class GameRun : public testing::Test {
protected:
    static constexpr int64_t kClock = 1700000000;

    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        root = scratch.path;
        saveDir = root / "save";
        fs::create_directories(saveDir);
        resetProcess();
        app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    }

    // Also runs after a failed ASSERT has cut a test short, so it repeats the clean-up a test body
    // may not have reached.
    void TearDown() override {
        app::setStateDumpHook(nullptr);
        resetProcess();
        eng::KeyValueStore::getInstance()->setFileSystem(nullptr);
        // The scratch folder goes away with the fixture, so the store must not keep pointing into
        // it.
        eng::KeyValueStore::getInstance()->setDirectory(fs::temp_directory_path().string());
        std::error_code ec;
        // A test may have left the folder read-only, which would block its removal. The error code
        // keeps a missing folder from throwing.
        fs::permissions(saveDir, fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // What a new process would hold (support::resetProcess), before the launch makes its view: no
    // screens, no view, fields at their start values.
    void resetProcess() {
        support::resetProcess();
        eng::Director::getInstance()->setView(nullptr);
        // The application goes before the platform it was launched on.
        app.reset();
        platform.reset();
        tickNumber = 0;
    }

    // The program's start-up order: files, store, audio, view, platform, clock, launch.
    void launch(eng::Size device = {640, 960}) {
        // Comes first because the audio device and the director's platform below are taken from
        // it.
        platform = std::make_unique<eng::HeadlessPlatform>(device);
        auto* files = eng::FileUtils::getInstance();
        files->reset();
        files->setDefaultRoot(SQUADRUN_RES_DIR);
        files->setSearchPathAlias("res", SQUADRUN_RES_DIR);
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        eng::AudioEngine::getInstance()->setDevice(&platform->audio());
        app = std::make_unique<GameApplication>();
        app->initSurfaceAttributes();
        auto* director = eng::Director::getInstance();
        director->setView(
            eng::View::createWithRect("Squad Run", eng::Rect{0, 0, device.width, device.height}, 1.0f));
        director->setPlatform(platform.get());
        eng::setWallClockOverride(kClock);
        // A failed ASSERT returns from launch() only; the calling test carries on.
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }

    // One harness tick: the clock of this tick, then `events` (made by `input` in device pixels).
    void tick(const std::function<void(int64_t, float, float, std::vector<eng::InputEvent>&)>& input = {}) {
        // Counted up before use, so the first tick after a launch is 1, and a fault made after
        // five ticks is seen at tick 6.
        ++tickNumber;
        eng::setWallClockOverride(app::clockAtTick(kClock, tickNumber));
        auto* director = eng::Director::getInstance();
        std::vector<eng::InputEvent> events;
        const eng::View* view = director->getView();
        if (input) input(tickNumber, view->getScale(), view->getFrameSize().height, events);
        director->tick(events);
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }

    eng::Scene* scene() const { return eng::Director::getInstance()->getRunningScene(); }
    // The running scene's first child, or null when there is no scene or it is empty.
    eng::Node* screenLayer() const {
        eng::Scene* s = scene();
        return s && s->getChildrenCount() > 0 ? s->getChildren().at(0) : nullptr;
    }

    // Parents are added before their children and earlier siblings before later ones, so the last
    // entry is the last match in tree order.
    static void findButtons(eng::Node* node, const std::string& title, std::vector<eng::Button*>& out) {
        if (auto* b = dynamic_cast<eng::Button*>(node);
            b && (b->getTitleText() == title || b->getName() == title))
            out.push_back(b);
        for (eng::Node* child : node->getChildren())
            findButtons(child, title, out);
    }

    // A tap on the centre of the last button titled or named `title`, released in the next tick.
    void tapButton(const std::string& title) {
        std::vector<eng::Button*> found;
        findButtons(scene(), title, found);
        ASSERT_FALSE(found.empty()) << "no button " << title;
        eng::Button* b = found.back();
        const eng::Size s = b->getContentSize();
        // Worked out once and captured by value, so the release lands on the same point even if
        // the first tick moves or removes the button.
        const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(s.width * 0.5f, s.height * 0.5f));
        auto touch = [at](eng::InputEvent::Kind kind) {
            return [at, kind](int64_t, float scale, float frameHeight, std::vector<eng::InputEvent>& out) {
                eng::InputEvent e;
                e.kind = kind;
                // World y grows upwards and device y downwards: at scale 1 in a frame 960 high,
                // world y 100 becomes device y 860.
                e.touches.push_back(eng::DeviceTouch{1, at.x * scale, frameHeight - at.y * scale});
                out.push_back(e);
            };
        };
        tick(touch(eng::InputEvent::Kind::TouchesBegan));
        tick(touch(eng::InputEvent::Kind::TouchesEnded));
    }

    fs::path storeFile() const { return saveDir / "squadrun.xml"; }

    support::ScratchDir scratch{"squadrun-reliability"}; // removed after TearDown has restored its rights
    fs::path root;
    fs::path saveDir;
    int64_t tickNumber = 0;
    // Declared before `app`, so that `app` is destroyed first.
    std::unique_ptr<eng::HeadlessPlatform> platform;
    std::unique_ptr<GameApplication> app;
};

} // namespace reliability
