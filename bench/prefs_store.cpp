// Player data: the checked preference reads and writes, a commit, a coin payout.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/PlayerServices.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/GamePrefs.h"
#include "prefs/xPrefs.h"

namespace {

// A player's store in a fresh folder on the same disk as the temp folder.
struct BenchStore {
    std::filesystem::path dir;
    std::unique_ptr<engine::SqlitePrefStore> store;
    std::unique_ptr<engine::ScopedCurrent<engine::PrefStore>> scope;

    BenchStore() {
        dir = std::filesystem::temp_directory_path() / ("burrow-bench-prefs-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        store = std::make_unique<engine::SqlitePrefStore>(engine::PlayerDataFile::Open(dir));
        scope = std::make_unique<engine::ScopedCurrent<engine::PrefStore>>(store.get());
    }
    ~BenchStore() {
        scope.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

void SetIntGetInt(benchmark::State& state) {
    BenchStore s;
    int i = 0;
    for (auto _ : state) {
        xPrefs::SetInt("coins", ++i);
        benchmark::DoNotOptimize(xPrefs::GetInt("coins", 0));
    }
}
BENCHMARK(SetIntGetInt)->Name("Prefs/SetIntGetInt");

// One checked value (three entries) written and committed.
void Save(benchmark::State& state) {
    BenchStore s;
    int i = 0;
    for (auto _ : state) {
        xPrefs::SetInt("best_score", ++i);
        benchmark::DoNotOptimize(s.store->Save());
    }
}
BENCHMARK(Save)->Name("Prefs/Save")->Unit(benchmark::kMicrosecond);

// A coin payout: read, write, event, commit.
void IncreaseCoins(benchmark::State& state) {
    BenchStore s;
    auto handle = GamePrefs::OnCoinsRefresgEvent.Add([](int count) { benchmark::DoNotOptimize(count); });
    for (auto _ : state) benchmark::DoNotOptimize(GamePrefs::IncreaseCoins(1));
    GamePrefs::OnCoinsRefresgEvent.Remove(handle);
}
BENCHMARK(IncreaseCoins)->Name("Prefs/IncreaseCoins")->Unit(benchmark::kMicrosecond);

// One frame's commit of a won level, as the frame loop makes it: coins and
// current_level (each with its check entries) and one outbox row, in one
// transaction to a file store.
void Commit(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("burrow-bench-commit-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    engine::Log::SetConsole(false);  // the outbox fills up and says so once per run
    {
        engine::PlayerServicesOptions o;
        o.DataDir = dir;
        o.SdlVibration = false;
        engine::PlayerServices services(o);
        int i = 0;
        for (auto _ : state) {
            ++i;
            xPrefs::SetInt("coins", i);
            xPrefs::SetInt("current_level", i);
            engine::StatisticsService::Current()->ReportEvent(
                "level_finish", {{"level", i}, {"result", std::string("win")}, {"time", 12}, {"progress", 100}});
            benchmark::DoNotOptimize(services.Commit());
        }
    }
    engine::Log::SetConsole(true);
    std::filesystem::remove_all(dir);
}
BENCHMARK(Commit)->Name("Prefs/Commit")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first commit of a session on an existing player's file: the file is
// copied fresh and opened untimed, then one changed value is committed.
void FirstCommit(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("burrow-bench-first-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path prepared = root / "prepared";
    {
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(prepared));
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        for (int i = 0; i < 40; ++i) xPrefs::SetInt("level_" + std::to_string(i) + "_stars", i % 4);
        xPrefs::SetInt("coins", 1200);
        xPrefs::SetInt("current_level", 41);
        xPrefs::SetString("skin", "mole");
        (void)store.Save();
    }
    const fs::path fileName = engine::PlayerDataFile::FileName;
    const fs::path dir = root / "session";
    int i = 0;
    double openSeconds = 0;  // untimed, reported: what the open now pays instead
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(prepared / fileName, dir / fileName);
        auto opening = std::chrono::steady_clock::now();
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir));
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        xPrefs::SetInt("coins", 1300 + ++i);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.Save());
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["open_us"] = 1e6 * openSeconds / double(i);
    fs::remove_all(root);
}
BENCHMARK(FirstCommit)
    ->Name("Prefs/FirstCommit")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
