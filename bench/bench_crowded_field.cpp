// The battle's frame-loop step on a crowded field, and a long headless run of the real program with its
// peak resident memory.
#include "BenchBattle.h"
#include "actors/ZombieObject.h"
#include "assets/FileUtils.h"
#include "assets/storage/KeyValueStore.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kZombies = 200;
constexpr size_t kSquadBullets = 400;
constexpr size_t kProjectiles = 50;
constexpr size_t kMembers = 8;
constexpr size_t kHelicopters = 3;

// A zombie standing well up the field, where no bullet of the crowd reaches it: every pair is tested
// and none hits, which is the loop's dearest case.
void addZombie(BattleScene& battle, size_t i) {
    auto* z = ZombieObject::create();
    const float x = 130 + static_cast<float>(i % 20) * 19;
    const float y = 700 + static_cast<float>(i / 20) * 20 + static_cast<float>(battle.frameCounter);
    z->initRunZombie(x, y, "zombie1_move.plist", "zombie1_move.png", "zombie1_move_", 32, 1, 0.05f);
    battle.addChild(z, 61);
    battle.zombieList.pushBack(z);
}

// Squad bullets and projectiles that stand still in the lower field, clear of the zombies and the squad.
BulletObject* stillBullet(BattleScene& battle, size_t i, float y) {
    auto* b = BulletObject::create();
    b->initEasyBullet(130 + static_cast<float>(i % 40) * 10, y + static_cast<float>(i / 40) * 4,
                      "bullet_1.png", 0, 0, 0.5f, 5, 0, 0);
    battle.addChild(b, 101);
    return b;
}

// The crowd of one benchmark: `scale` times the base field's zombies, squad bullets and projectiles, spread
// over `scale` times the area (the same density), so a cost that grows faster than the crowd shows.
void topUp(BattleScene& battle, size_t scale = 1) {
    const size_t zombies = kZombies * scale, bullets = kSquadBullets * scale,
                 projectiles = kProjectiles * scale;
    for (size_t i = 0; i < battle.zombieList.size(); ++i) {
        auto* z = static_cast<ZombieObject*>(battle.zombieList.at(i));
        // Keep the crowd on screen and alive however long the benchmark runs.
        if (z->bodySprite->getPositionY() < 650) z->worldY += 300;
        z->life = 25;
    }
    // The spawner adds formations as the frames pass; the crowd stays at its stated size.
    while (battle.zombieList.size() > zombies) {
        auto* extra = battle.zombieList.at(battle.zombieList.size() - 1);
        extra->removeFromParent();
        battle.zombieList.eraseObject(extra);
    }
    while (battle.zombieList.size() < zombies)
        addZombie(battle, battle.zombieList.size());
    while (battle.bulletList.size() < bullets)
        battle.bulletList.pushBack(stillBullet(battle, battle.bulletList.size(), 40));
    while (battle.enemyBulletList.size() > projectiles) {
        BulletObject* extra = battle.enemyBulletList.at(battle.enemyBulletList.size() - 1);
        extra->removeFromParent();
        battle.enemyBulletList.eraseObject(extra);
    }
    while (battle.enemyBulletList.size() < projectiles)
        battle.enemyBulletList.pushBack(stillBullet(battle, battle.enemyBulletList.size(), 300));
    while (battle.helicopterList.size() < kHelicopters)
        battle.AddHelicopter();
}

void addMembers(BattleScene& battle) {
    const eng::Vec2 at = myHero->bodySprite->getPosition();
    for (size_t i = 0; i < kMembers; ++i) {
        auto* s = SurvivorObject::create();
        s->initWaitSurvivor(at.x, at.y, "survivor1_wait.png", 1, 0.05f);
        s->initRunSurvivor(at.x, at.y, "survivor1_move.plist", "survivor1_move.png", "survivor1_move_", 6, 1,
                           0.1f);
        battle.addChild(s, 165);
        battle.survivorList.pushBack(s);
        s->RunSurvival();
        battle.squadList.pushBack(s);
    }
}

// One frame-loop step (BattleScene::update alone: no actions, no drawing) with range(0) times 200 zombies,
// 400 squad bullets and 50 projectiles, and 8 squad members and 3 helicopters. The crowd is topped up
// outside the timing. The time per step over range(0) stays level when the cost is linear in the crowd.
void BM_CrowdedFrameStep(benchmark::State& state) {
    auto saveDir = std::filesystem::temp_directory_path() / "squadrun_bench_crowd";
    std::filesystem::create_directories(saveDir);
    eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
    eng::HeadlessPlatform platform({720, 1280});
    BattleScene* battle = startBenchBattle(platform);
    auto* director = eng::Director::getInstance();
    // The captain cannot die in the middle of the measurement.
    myHero->isShellActive = true;
    addMembers(*battle);
    const auto scale = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        topUp(*battle, scale);
        state.ResumeTiming();
        battle->update(0.025f);
    }
    state.counters["perCrowdUs"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6 * static_cast<double>(scale),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["zombies"] = static_cast<double>(battle->zombieList.size());
    state.counters["bullets"] = static_cast<double>(battle->bulletList.size());
    state.counters["projectiles"] = static_cast<double>(battle->enemyBulletList.size());
    state.counters["members"] = static_cast<double>(battle->squadList.size());
    state.counters["helicopters"] = static_cast<double>(battle->helicopterList.size());
    director->reset();
    eng::setWallClockOverride(std::nullopt);
    std::filesystem::remove_all(saveDir);
}
BENCHMARK(BM_CrowdedFrameStep)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// The same step with range(0) squad bullets flying up a lane left of the crowd (no hits), a few of them
// leaving over the top edge every step and replaced at the bottom outside the timing: what removal from
// a long list and a layer of thousands of children costs. 50 fixed iterations, so instruction counts
// (callgrind) compare between builds.
void BM_BulletStormStep(benchmark::State& state) {
    auto saveDir = std::filesystem::temp_directory_path() / "squadrun_bench_storm";
    std::filesystem::create_directories(saveDir);
    eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
    eng::HeadlessPlatform platform({720, 1280});
    BattleScene* battle = startBenchBattle(platform);
    auto* director = eng::Director::getInstance();
    myHero->isShellActive = true;
    addMembers(*battle);
    const auto bullets = static_cast<size_t>(state.range(0));
    size_t made = 0;
    auto flying = [&](float y) {
        auto* b = BulletObject::create();
        b->initEasyBullet(20 + static_cast<float>(made % 10) * 8, y, "bullet_1.png", 0, 10, 0.5f, 5, 0, 0);
        ++made;
        battle->addChild(b, 101);
        battle->bulletList.pushBack(b);
    };
    // Spread over the whole height at the start, so that some leave in every step from the first.
    const float H = battle->visibleSize.height;
    for (size_t i = 0; i < bullets; ++i)
        flying(static_cast<float>(i) * (H / static_cast<float>(bullets)));
    for (auto _ : state) {
        state.PauseTiming();
        topUp(*battle);
        while (battle->bulletList.size() < bullets)
            flying(0);
        state.ResumeTiming();
        battle->update(0.025f);
    }
    state.counters["bullets"] = static_cast<double>(battle->bulletList.size());
    state.counters["children"] = static_cast<double>(battle->getChildrenCount());
    director->reset();
    eng::setWallClockOverride(std::nullopt);
    std::filesystem::remove_all(saveDir);
}
BENCHMARK(BM_BulletStormStep)->Arg(4800)->Arg(6400)->Iterations(50)->Unit(benchmark::kMicrosecond);

// The real program, headless, for range(0) ticks: PLAY on the menu, then the run goes on by itself. With
// range(1) 0 the captain stands still until he falls and the results panel counts; with range(1) 1 the
// save gives him a life no field can wear down (a level outside 1..3 keeps the stored life), so every
// tick is battle. Reports the wall time per run and the child's peak resident memory (kB), which should
// not grow with the length of the run.
void BM_HeadlessRun(benchmark::State& state) {
    const std::string exe = SQUADRUN_EXE;
    const auto dir = std::filesystem::temp_directory_path() / "squadrun_bench_run";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "play.txt").string();
    std::ofstream(script) << "5 tap 320 768\n";
    std::vector<std::string> args = {
        exe,          "--headless", "--mute",         "--frames",   std::to_string(state.range(0)), "--clock",
        "1700000000", "--res",      SQUADRUN_RES_DIR, "--save-dir", (dir / "save").string(),        "--input",
        script};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    long peakKb = 0;
    const bool captainLives = state.range(1) != 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir / "save");
        if (captainLives) {
            std::filesystem::create_directories(dir / "save");
            std::ofstream(dir / "save" / "squadrun.xml")
                << "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
                   "    <int name=\"hero_life_state\" value=\"0\" />\n"
                   "    <int name=\"life_NowRole\" value=\"1000000\" />\n"
                   "    <int name=\"life_TotalRole\" value=\"1000000\" />\n</map>\n";
        }
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError("cannot start the program");
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the program failed");
        if (usage.ru_maxrss > peakKb) peakKb = usage.ru_maxrss;
    }
    state.counters["peakRssKb"] = static_cast<double>(peakKb);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessRun)
    ->ArgsProduct({{1000, 10000, 30000}, {0, 1}})
    ->ArgNames({"ticks", "captainLives"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The real program, headless at 640 x 960 with every picture decoded at launch: PLAY on tick 5, then
// range(0) ticks of the run, logged with --frame-log. Reports the longest tick's work (update + draw list +
// render, in microseconds), the tick it was and how many ticks went over 5 ms; the no-hitch rule is that
// there are none.
void BM_BattleStartFrameLog(benchmark::State& state) {
    const std::string exe = SQUADRUN_EXE;
    const auto dir = std::filesystem::temp_directory_path() / "squadrun_bench_framelog";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "play.txt").string();
    std::ofstream(script) << "5 tap 320 768\n";
    const std::string log = (dir / "frames.csv").string();
    std::vector<std::string> args = {exe,
                                     "--headless",
                                     "--mute",
                                     "--frames",
                                     std::to_string(state.range(0)),
                                     "--clock",
                                     "1700000000",
                                     "--res",
                                     SQUADRUN_RES_DIR,
                                     "--save-dir",
                                     (dir / "save").string(),
                                     "--input",
                                     script,
                                     "--device",
                                     "640x960",
                                     "--preload",
                                     "launch",
                                     "--frame-log",
                                     log};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    long longest = 0, longestTick = 0, over = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir / "save");
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError("cannot start the program");
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the program failed");
        std::ifstream in(log);
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) {
            long tick = 0, update = 0, drawList = 0, render = 0;
            char screen[64] = {};
            if (std::sscanf(line.c_str(), "%ld,%63[^,],%ld,%ld,%ld", &tick, screen, &update, &drawList,
                            &render) != 5)
                continue;
            const long work = update + drawList + render;
            if (work > longest) longest = work, longestTick = tick;
            if (work > 5000) ++over;
        }
    }
    state.counters["longestTickUs"] = static_cast<double>(longest);
    state.counters["longestTick"] = static_cast<double>(longestTick);
    state.counters["ticksOver5ms"] = static_cast<double>(over);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BattleStartFrameLog)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
