// Levels past the list's end. Endless/QuickCheck/<which>: the quick check of
// one level (the stand-in level, and generated levels in turn), board text to
// verdict. Endless/Build: one endless level made from its stored level, as the
// worker makes it while the win panel shows (sketches tried, checked, written).
// Endless/Prepare: what the frame that asks for the next level pays.
// Game/WinPanel/<level>: a level won by the grader's planner in the running
// game; the frame of the win and the 3 s of the win panel after it, frame by
// frame (wall time of each frame's step): past the list the next level is being made on the worker
// meanwhile; level 9's next is in the list (nothing is made), for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Game.h"
#include "bench/BenchGame.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "flow/GameManager.h"
#include "tools/GradeModel.h"
#include "tools/GradePlayer.h"
#include "tools/LevelLayout.h"
#include "tools/PlayerHand.h"

#include "tools/EndlessLevelSource.h"
#include "tools/LevelGenerator.h"
#include "tools/LevelWriter.h"
#include "tools/QuickCheck.h"

using namespace burrow;

namespace {

void QuickCheckStandIn(benchmark::State& state) {
    LevelSketch s = EndlessFallbackSketch(100);
    std::string board = LevelBoardJson(s);
    for (auto _ : state) benchmark::DoNotOptimize(QuickCheck(s, board));
}

void QuickCheckGenerated(benchmark::State& state) {
    std::vector<EndlessContent> levels;
    for (int l = 100; l < 132; ++l) levels.push_back(MakeEndlessContent(l, GenerateSketch));
    size_t i = 0;
    for (auto _ : state) {
        const EndlessContent& c = levels[i++ % levels.size()];
        benchmark::DoNotOptimize(QuickCheck(c.Sketch, c.BoardText));
    }
}

void Build(benchmark::State& state) {
    int level = 100;
    int tries = 0;
    for (auto _ : state) {
        EndlessContent c = MakeEndlessContent(level++, GenerateSketch);
        tries += c.Tries;
        benchmark::DoNotOptimize(c.TemplateText.data());
    }
    state.counters["sketches_per_level"] = double(tries) / double(std::max<int64_t>(1, state.iterations()));
}

void Prepare(benchmark::State& state) {
    EndlessLevelSource source(GenerateSketch);
    int level = 100;
    for (auto _ : state) {
        source.Prepare(level++);  // the frame's part: the worker is handed the level
        state.PauseTiming();
        benchmark::DoNotOptimize(source.Content(level - 1).TemplateText.data());
        state.ResumeTiming();
    }
}

void WinPanel(benchmark::State& state) {
    engine::Log::SetConsole(false);
    std::vector<double> panel;
    double worstAt = -1;  // the slowest frame: how many frames after the win
    for (auto _ : state) {
        const std::string dir = BenchFreshDataDir();
        burrow::Options o = BenchAutoplayOptions(int(state.range(0)), dir, 30000);
        o.Autoplay = false;
        auto game = HeadlessGame::Start(o);
        if (!game) {
            state.SkipWithError("level did not start");
            break;
        }
        HeadlessGame& g = *game.Value();
        LevelLayout layout;
        bool measured = false;
        while (!measured && g.Step())
            measured = engine::Time::GameTime() >= kHandStartDelay && MeasureLayout(720, 1280, layout);
        auto plans = SearchPlans(LevelModel(layout), 1);
        if (!measured || plans.empty()) {
            state.SkipWithError("no plan for the level");
            break;
        }
        GradePlayer player({"planner", plans[0].Digs, 1});
        auto* gm = GameManager::Instance.Get();
        // The frame of the win (it asks for the next level) and the 3 s after it.
        int after = -1;
        while (gm && after < 180) {
            player.Step();
            const auto t0 = std::chrono::steady_clock::now();
            if (!g.Step()) break;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (after < 0 && !gm->GamIsPlaing) after = 0;
            if (after >= 0) {
                if (panel.empty() || ms > *std::max_element(panel.begin(), panel.end())) worstAt = after;
                panel.push_back(ms);
                ++after;
            }
        }
        if (!gm || !gm->HasWon()) {
            state.SkipWithError("the planner did not win");
            break;
        }
        game.Value().reset();
        std::filesystem::remove_all(dir);
    }
    state.counters["median_ms"] = BenchPercentile(panel, 0.5);
    state.counters["p99_ms"] = BenchPercentile(panel, 0.99);
    state.counters["max_ms"] = panel.empty() ? 0 : *std::max_element(panel.begin(), panel.end());
    state.counters["worst_at"] = worstAt;
    state.counters["over_2ms"] = double(std::count_if(panel.begin(), panel.end(), [](double ms) { return ms > 2; }));
}

}  // namespace

BENCHMARK(WinPanel)->Name("Game/WinPanel")->Arg(9)->Arg(150)->Arg(151)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickCheckStandIn)->Name("Endless/QuickCheck/standIn")->Unit(benchmark::kMillisecond);
BENCHMARK(QuickCheckGenerated)->Name("Endless/QuickCheck/generated")->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Name("Endless/Build")->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(Prepare)->Name("Endless/Prepare")->Unit(benchmark::kMicrosecond)->Iterations(16);
