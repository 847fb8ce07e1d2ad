// View/LabelLayout/<size>/<level>: laying out a real level's badges once (every
// frame pays it twice: the renderer and the run's view figures), and
// View/Measure/<size>/<level>: the whole per-frame view measurement of a run
// (figure heights, the board once, the layout and its overlap check). Both
// mid-play: the level is autoplayed for 600 frames first, and the game steps on
// untimed between samples so crowds move, meet and fight.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/Game.h"
#include "app/ViewRecorder.h"
#include "bench/BenchGame.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/LabelLayout.h"

namespace {

constexpr int kWarmupFrames = 600;

template <class Work>
void midPlay(benchmark::State& state, Work work) {
    engine::Log::SetConsole(false);
    const int level = int(state.range(0));
    const int width = int(state.range(1)), height = int(state.range(2));
    const std::string dir = BenchFreshDataDir();
    burrow::Options o = BenchAutoplayOptions(level, dir, 1000000);
    o.Seed = 3;
    o.Width = width;
    o.Height = height;
    auto game = burrow::HeadlessGame::Start(o);
    if (!game) {
        state.SkipWithError(("level did not start: " + game.Error()).c_str());
        return;
    }
    bool running = true;
    for (int i = 0; i < kWarmupFrames && running; ++i) running = game.Value()->Step();
    size_t badges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (running) running = game.Value()->Step();
        state.ResumeTiming();
        badges = work(float(width), float(height));
    }
    state.counters["badges"] = double(badges);
    game.Value().reset();
    std::filesystem::remove_all(dir);
}

void LabelLayout(benchmark::State& state) {
    midPlay(state, [](float w, float h) {
        auto placed = engine::ui::LabelLayout::Compute(w, h);
        benchmark::DoNotOptimize(placed.data());
        return placed.size();
    });
}

void ViewMeasure(benchmark::State& state) {
    burrow::ViewRecorder recorder;
    midPlay(state, [&](float, float) {
        recorder.Frame();
        return size_t(0);
    });
}

}  // namespace

// Level 1, level 5 (the first boss), level 8 (the most crowds) and level 10.
BENCHMARK(LabelLayout)
    ->Name("View/LabelLayout")
    ->ArgsProduct({{0, 4, 7, 9}, {720}, {1280}})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewMeasure)
    ->Name("View/Measure")
    ->ArgsProduct({{0, 4, 7, 9}, {720}, {1280}})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);
