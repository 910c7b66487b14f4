// Settings store throughput: durable writes (each flushed to the disk before it returns) and
// reads, raw and through the tamper-checked settings. The store lives in SONGS_BENCH_DIR, else in
// the working folder, so that the flushes reach a real disk rather than a memory file system.

#include "app/ConfigPlayerPrefs.h"
#include "engine/storage/Preferences.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
class BenchFolder {
public:
    BenchFolder() {
        const char* chosen = std::getenv("SONGS_BENCH_DIR");
        auto base = chosen ? std::filesystem::path(chosen) : std::filesystem::current_path();
        std::string pattern = (base / "prefs-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~BenchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::unique_ptr<Preferences> OpenStore(benchmark::State& state, const BenchFolder& folder) {
    auto store = Preferences::OpenFile(folder.path / Preferences::FileName);
    if (!store) {
        state.SkipWithError(store.Error().c_str());
        return nullptr;
    }
    return std::move(store).Value();
}

void DurableSetInt(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenStore(state, folder);
    if (!store) return;
    std::int32_t value = 0;
    for (auto _ : state) {
        auto written = store->SetInt("counter", ++value);
        if (!written) state.SkipWithError(written.Error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DurableSetInt)->UseRealTime();

void DurableSetString(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenStore(state, folder);
    if (!store) return;
    std::string value(64, 'x');
    for (auto _ : state) {
        value[state.iterations() % value.size()]++;
        auto written = store->SetString("key" + std::to_string(state.iterations() % 32), value);
        if (!written) state.SkipWithError(written.Error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DurableSetString)->UseRealTime();

void GetInt(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenStore(state, folder);
    if (!store) return;
    for (int i = 0; i < 100; ++i) (void)store->SetInt("key" + std::to_string(i), i);
    int i = 0;
    std::string keys[100];
    for (int k = 0; k < 100; ++k) keys[k] = "key" + std::to_string(k);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(keys[i++ % 100]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetInt);

void GetStringMissing(benchmark::State& state) {
    BenchFolder folder;
    auto store = OpenStore(state, folder);
    if (!store) return;
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("absent"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetStringMissing);

// A settings write is three durable store writes; a read is three look-ups and one MD5.
void CheckedSetString(benchmark::State& state) {
    BenchFolder folder;
    if (auto opened = Preferences::Open(folder.path / Preferences::FileName); !opened) {
        state.SkipWithError(opened.Error().c_str());
        return;
    }
    for (auto _ : state) ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "account-identifier");
    state.SetItemsProcessed(state.iterations());
    Preferences::CloseInstance();
}
BENCHMARK(CheckedSetString)->UseRealTime();

void CheckedGetString(benchmark::State& state) {
    BenchFolder folder;
    if (auto opened = Preferences::Open(folder.path / Preferences::FileName); !opened) {
        state.SkipWithError(opened.Error().c_str());
        return;
    }
    ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "account-identifier");
    for (auto _ : state) benchmark::DoNotOptimize(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID));
    state.SetItemsProcessed(state.iterations());
    Preferences::CloseInstance();
}
BENCHMARK(CheckedGetString);
}  // namespace

BENCHMARK_MAIN();
