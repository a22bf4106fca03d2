#include "BenchBattle.h"
#include "assets/FileUtils.h"
#include "assets/storage/KeyValueStore.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>

#include <filesystem>

// One engine tick of a running battle (frame loop, actions, drawing) with `range(0)` extra squad bullets
// in flight, kept at that count by re-firing as they leave.
static void BM_BattleTick(benchmark::State& state) {
    auto saveDir = std::filesystem::temp_directory_path() / "squadrun_bench_battle";
    std::filesystem::create_directories(saveDir);
    auto* store = eng::KeyValueStore::getInstance();
    store->setDirectory(saveDir.string());
    // A life no field can wear down (a level outside 1..3 keeps the stored life): every measured tick is
    // battle, not the results panel standing after the captain falls.
    store->setIntegerForKey("hero_life_state", 0);
    store->setIntegerForKey("life_NowRole", 1000000);
    store->setIntegerForKey("life_TotalRole", 1000000);
    eng::HeadlessPlatform platform({720, 1280});
    BattleScene* battle = startBenchBattle(platform);
    auto* director = eng::Director::getInstance();
    const size_t bullets = static_cast<size_t>(state.range(0));
    const std::vector<eng::InputEvent> none;
    for (auto _ : state) {
        while (battle->bulletList.size() < bullets)
            battle->addSurvivorBullet(static_cast<float>(battle->bulletList.size() % 400 + 120), 100, 1);
        director->tick(none);
    }
    state.counters["runEnded"] = battle->isRunEnded ? 1 : 0;
    director->reset();
    eng::setWallClockOverride(std::nullopt);
    std::filesystem::remove_all(saveDir);
}
BENCHMARK(BM_BattleTick)->Arg(0)->Arg(100)->Arg(1000);
