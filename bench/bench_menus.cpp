#include "assets/storage/KeyValueStore.h"
#include "state/DateSave.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;

// One saveData: 31 sets in one batch, written as a single atomic, durable file write (temporary file,
// fsync, rename, folder fsync) on this machine's disk.
static void BM_saveData(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "squadrun_bench_save";
    fs::remove_all(dir);
    fs::create_directories(dir);
    eng::KeyValueStore::getInstance()->setDirectory(dir.string());
    DateSave::getData();
    for (auto _ : state) {
        ++DateSave::money;
        DateSave::saveData();
    }
    eng::KeyValueStore::getInstance()->setDirectory(fs::temp_directory_path().string());
    fs::remove_all(dir);
}
BENCHMARK(BM_saveData)->Unit(benchmark::kMillisecond);
