#pragma once

// Runs the real game on the headless backend, tick by tick, with touches in design units.

#include "assets/FileUtils.h"
#include "assets/audio/AudioEngine.h"
#include "assets/jni/JavaBridge.h"
#include "assets/storage/KeyValueStore.h"
#include "director/Director.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "shell/GameApplication.h"
#include "state/DateSave.h"
#include "support/Scratch.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace menutest {

namespace fs = std::filesystem;

// Depth-first search of the running scene for a node by its name.
inline eng::Node* findNode(eng::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (eng::Node* child : root->getChildren())
        if (eng::Node* hit = findNode(child, name)) return hit;
    return nullptr;
}

// Every button under `root` whose title is `title`.
inline void findButtons(eng::Node* root, const std::string& title, std::vector<eng::Button*>& out) {
    if (auto* button = dynamic_cast<eng::Button*>(root); button && button->getTitleText() == title)
        out.push_back(button);
    for (eng::Node* child : root->getChildren())
        findButtons(child, title, out);
}

class GameFixture : public testing::Test {
protected:
    void SetUp() override {
        saveDir = support::freshFolder(
            "squadrun-menus-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_FALSE(saveDir.empty());
        dropScreens();
        eng::FileUtils::getInstance()->reset();
        eng::FileUtils::getInstance()->setDefaultRoot(SQUADRUN_RES_DIR);
        eng::FileUtils::getInstance()->setSearchPathAlias("res", SQUADRUN_RES_DIR);
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        eng::AudioEngine::getInstance()->resetRecord();
        eng::JavaBridge::resetRequestCounts();
        DateSave::resetToProcessStart();
    }

    void TearDown() override {
        dropScreens();
        app.reset();
        eng::KeyValueStore::getInstance()->setDirectory(fs::temp_directory_path().string());
        fs::remove_all(saveDir);
    }

    // No screen, view or platform: the state of a process before its launch.
    static void dropScreens() {
        eng::Director* director = eng::Director::getInstance();
        director->reset();
        director->setView(nullptr);
        director->setPlatform(nullptr);
    }

    // The platform glue's order: the application object, its surface attributes, the platform,
    // then the launch (which makes the view, since none exists yet).
    void launch(eng::Size device = {640, 960}) {
        platform = std::make_unique<eng::HeadlessPlatform>(device);
        app = std::make_unique<GameApplication>();
        app->initSurfaceAttributes();
        eng::Director::getInstance()->setPlatform(platform.get());
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }

    void tick(int n = 1, const std::vector<eng::InputEvent>& events = {}) {
        for (int i = 0; i < n; ++i)
            eng::Director::getInstance()->tick(i == 0 ? events : std::vector<eng::InputEvent>{});
    }

    eng::InputEvent touch(eng::InputEvent::Kind kind, eng::Vec2 design, int64_t id = 1) const {
        const eng::Size frame = platform->frameSize();
        const float scale = frame.width / 640.0f;
        eng::InputEvent e;
        e.kind = kind;
        e.touches.push_back(eng::DeviceTouch{id, design.x * scale, frame.height - design.y * scale});
        return e;
    }

    // A finger down at `design` in one tick, lifted at the same place in the next.
    void tap(eng::Vec2 design) {
        tick(1, {touch(eng::InputEvent::Kind::TouchesBegan, design)});
        tick(1, {touch(eng::InputEvent::Kind::TouchesEnded, design)});
    }

    // Taps the centre of a node, wherever it sits in the tree.
    void tapNode(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Size s = node->getContentSize();
        tap(node->convertToWorldSpace(eng::Vec2(s.width * 0.5f, s.height * 0.5f)));
    }

    // The one visible button titled `title` drawn last (the one a tap on it reaches).
    eng::Button* button(const std::string& title) {
        std::vector<eng::Button*> found;
        findButtons(scene(), title, found);
        return found.empty() ? nullptr : found.back();
    }

    eng::Scene* scene() const { return eng::Director::getInstance()->getRunningScene(); }
    eng::Node* screenLayer() const {
        eng::Scene* s = scene();
        return s && s->getChildrenCount() > 0 ? s->getChildren().at(0) : nullptr;
    }
    std::string screenName() const {
        eng::Node* layer = screenLayer();
        return layer ? layer->typeName() : "";
    }
    eng::Node* node(const std::string& name) const { return findNode(scene(), name); }
    std::string labelText(const std::string& name) const {
        auto* label = dynamic_cast<eng::Label*>(node(name));
        return label ? label->getString() : "<no label " + name + ">";
    }
    int bridgeCount(const std::string& method) const {
        const auto& counts = eng::JavaBridge::requestCounts();
        auto it = counts.find(method);
        return it == counts.end() ? 0 : it->second;
    }

    // Through the wipe to the next screen (1.0 s = 40 ticks, plus the tick it starts and one spare).
    void finishTransition() { tick(42); }

    fs::path saveDir;
    std::unique_ptr<eng::HeadlessPlatform> platform;
    std::unique_ptr<GameApplication> app;
};

} // namespace menutest
