#pragma once

#include "actors/SurvivorObject.h"
#include "actors/ZombieObject.h"
#include "assets/FileUtils.h"
#include "assets/audio/AudioEngine.h"
#include "assets/storage/KeyValueStore.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"
#include "state/DateSave.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

// A real battle on the headless backend: a fresh save folder, the built resources, a pinned clock, and
// the battle run as the first screen. Each tick() is one engine tick, which runs one battle frame.
class BattleRun : public ::testing::Test {
protected:
    void SetUp() override {
        saveDir = support::freshFolder(
            "squadrun_battle_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_FALSE(saveDir.empty());
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        DateSave::resetToProcessStart();
        eng::setWallClockOverride(1700000000);
        eng::AudioEngine::getInstance()->resetRecord();
        eng::FileUtils::getInstance()->addSearchPath(SQUADRUN_RES_DIR);
    }

    void TearDown() override {
        eng::Director::getInstance()->reset();
        eng::Director::getInstance()->setPlatform(nullptr); // the backend dies with the fixture
        eng::setWallClockOverride(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(saveDir, ignored);
    }

    // Saved levels the run starts from (keys of the save store).
    void store(const std::map<std::string, int>& values) {
        for (const auto& [key, value] : values)
            eng::KeyValueStore::getInstance()->setIntegerForKey(key, value);
    }

    void start(float deviceWidth = 720, float deviceHeight = 1280) {
        platform.setFrameSize({deviceWidth, deviceHeight});
        auto* director = eng::Director::getInstance();
        director->reset();
        director->setPlatform(&platform);
        auto* view =
            eng::View::createWithRect("battle test", eng::Rect(0, 0, deviceWidth, deviceHeight), 1.0f);
        director->setView(view);
        view->setFrameSize(deviceWidth, deviceHeight);
        view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
        director->setAnimationInterval(0.025);
        director->runWithScene(BattleScene::createBattleScene());
        battle = static_cast<BattleScene*>(director->getRunningScene()->getChildren().at(0));
        ASSERT_NE(battle, nullptr);
    }

    void tick(int count = 1, const std::vector<eng::InputEvent>& events = {}) {
        for (int i = 0; i < count; ++i)
            eng::Director::getInstance()->tick(i == 0 ? events : noEvents);
    }

    // Runs ticks until the battle's frame counter reaches `frame`. A frame loop that stops first (the run
    // ended or was paused) fails the test instead of ticking for ever.
    void runToFrame(int frame) {
        int stalledTicks = 0;
        while (battle->frameCounter < frame) {
            const int before = battle->frameCounter;
            tick();
            stalledTicks = battle->frameCounter == before ? stalledTicks + 1 : 0;
            if (stalledTicks > 200) {
                ADD_FAILURE() << "the frame loop stopped at frame " << battle->frameCounter
                              << " before reaching frame " << frame;
                return;
            }
        }
    }

    // The battle part of the state dump as the running program writes it.
    nlohmann::json dump() const {
        nlohmann::json out;
        battle->dumpBattle(out);
        return out;
    }

    // A touch event at design point (x, y) on the current device.
    eng::InputEvent touchEvent(eng::InputEvent::Kind kind, float x, float y, int64_t finger = 1) const {
        eng::View* view = eng::Director::getInstance()->getView();
        float scale = view->getScale();
        float frameHeight = view->getFrameSize().height;
        eng::InputEvent event;
        event.kind = kind;
        event.touches.push_back({finger, x * scale, frameHeight - y * scale});
        return event;
    }

    std::filesystem::path saveDir;
    eng::HeadlessPlatform platform;
    BattleScene* battle = nullptr;
    std::vector<eng::InputEvent> noEvents; // not const: clang 14 rejects a defaulted const member here
};

// A running survivor of `type` at `at`, in the squad as the joining rule puts him there.
inline SurvivorObject* addMember(BattleScene& battle, int type, eng::Vec2 at) {
    auto* s = SurvivorObject::create();
    s->initWaitSurvivor(at.x, at.y, "survivor1_wait.png", type, 0);
    const std::string n = std::to_string(type);
    s->initRunSurvivor(at.x, at.y, "survivor" + n + "_move.plist", "survivor" + n + "_move.png",
                       "survivor" + n + "_move_", 6, type, 0.1f);
    battle.addChild(s, 165);
    battle.survivorList.pushBack(s);
    s->RunSurvival();
    battle.squadList.pushBack(s);
    return s;
}

// A zombie of `kind` (1 to 3) on the layer and in the list at screen point (x, y) of the current frame.
inline ZombieObject* placeZombie(BattleScene& battle, float x, float y, int kind = 1) {
    auto* z = ZombieObject::create();
    const char* prefixes[] = {"zombie1_move_", "zombie2_move_", "zombie3_move_"};
    const char* atlases[] = {"zombie1_move.plist", "zombie2.plist", "zombie3.plist"};
    const char* pictures[] = {"zombie1_move.png", "zombie2.png", "zombie3.png"};
    const int k = kind >= 1 && kind <= 3 ? kind - 1 : 0;
    z->initRunZombie(x, y + static_cast<float>(battle.frameCounter), atlases[k], pictures[k], prefixes[k], 32,
                     kind, 0.05f);
    battle.addChild(z, 66);
    battle.zombieList.pushBack(z);
    return z;
}
