// One save of the game's progress: a batch of 31 integer keys written as one atomic, durable file
// write (temp file, fsync, rename, folder fsync) in a folder under the system temp dir.
#include "assets/storage/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_StoreBatchWrite31Keys(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "squadrun-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    eng::KeyValueStore store(pattern);
    std::string keys[31];
    for (int i = 0; i < 31; ++i)
        keys[i] = "role1_gunType_" + std::to_string(i);
    int counter = 0;
    for (auto _ : state) {
        ++counter; // every batch changes every key, so every batch reaches the disk
        store.beginBatch();
        for (const std::string& key : keys)
            store.setIntegerForKey(key, counter);
        store.commitBatch();
    }
    if (store.lastWriteFailed()) state.SkipWithError("a write failed");
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_StoreBatchWrite31Keys)->Unit(benchmark::kMicrosecond);

} // namespace
