// The save (one durable write of the store file) and the shop's tab rebuild.
#include "assets/FileUtils.h"
#include "assets/storage/KeyValueStore.h"
#include "director/Director.h"
#include "menus/UpgradePage.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/Scene.h"
#include "shell/GameApplication.h"
#include "state/DateSave.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A save folder of the benchmark's own, pointed at by the store while it lives.
struct BenchSaveDir {
    BenchSaveDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        eng::KeyValueStore::getInstance()->setDirectory(dir.string());
    }
    ~BenchSaveDir() {
        eng::KeyValueStore::getInstance()->setDirectory(fs::temp_directory_path().string());
        fs::remove_all(dir);
    }
    fs::path dir = fs::temp_directory_path() / ("squadrun_bench_menus_" + std::to_string(::getpid()));
};

// 31 sets in one batch, written as a single atomic, durable file write (temporary file, fsync, rename,
// folder fsync) on this machine's disk.
void BM_saveData(benchmark::State& state) {
    BenchSaveDir save;
    DateSave::getData();
    for (auto _ : state) {
        ++DateSave::money;
        DateSave::saveData();
    }
}
BENCHMARK(BM_saveData)->Unit(benchmark::kMillisecond);

// A tab press in the shop: empty the inner panel, build the next tab's rows, refresh the prices, then
// the frame that draws them (labels lay out and rasterise when drawn). A fresh shop every 32 presses
// keeps the pile of BACK buttons each build adds from growing without bound.
void BM_shopTabRebuild(benchmark::State& state) {
    BenchSaveDir save;
    eng::HeadlessPlatform platform(eng::Size{640, 960});
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->setView(nullptr);
    eng::FileUtils::getInstance()->setDefaultRoot(SQUADRUN_RES_DIR);
    eng::FileUtils::getInstance()->setSearchPathAlias("res", SQUADRUN_RES_DIR);
    director->setPlatform(&platform);
    auto app = std::make_unique<GameApplication>();
    app->applicationDidFinishLaunching();

    UpgradePage* page = nullptr;
    int presses = 0;
    for (auto _ : state) {
        if (presses % 32 == 0) {
            state.PauseTiming();
            eng::Scene* scene = UpgradePage::createUpgradePage();
            page = static_cast<UpgradePage*>(scene->getChildren().at(0));
            director->replaceScene(scene);
            director->tick({});
            state.ResumeTiming();
        }
        page->btnTop_1_Callback(nullptr, eng::Button::TouchEventType::ENDED, nullptr);
        director->tick({});
        ++presses;
    }
    director->reset();
    director->setPlatform(nullptr);
}
BENCHMARK(BM_shopTabRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
