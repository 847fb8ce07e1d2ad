// Game/FrameTimes/<level>: a whole autoplayed level as a player meets it —
// every frame stepped, drawn at 720x1280 with the window's multisampling and
// finished on the GPU — from the frame after the one that loads the level
// through the win panel (the run ends 3 s after the outcome). A hitch shows as
// max_over_median: the slowest frame against the median one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/GameProbe.h"
#include "bench/BenchGame.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/WindowContext.h"

namespace {

void GameFrameTimes(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const int level = int(state.range(0)) - 1;
    const int w = 720, h = 1280;
    auto target = engine::OffscreenContext::Create({w, h, engine::WindowOptions{}.Samples});
    if (!target) {
        state.SkipWithError(("no offscreen GPU: " + target.Error()).c_str());
        return;
    }
    auto renderer = engine::Renderer::Create(*target.Value());
    if (!renderer) {
        state.SkipWithError(renderer.Error().c_str());
        return;
    }
    std::vector<double> frameMs;
    int bakes = 0;
    long frames = 0;
    bool won = false;
    for (auto _ : state) {
        const std::string dir = BenchFreshDataDir();
        burrow::Options o = BenchAutoplayOptions(level, dir, 100000);
        o.Width = w;
        o.Height = h;
        auto game = burrow::HeadlessGame::Start(o);
        if (!game) {
            state.SkipWithError(("level did not start: " + game.Error()).c_str());
            return;
        }
        engine::Input::SetScreenSize(w, h);
        engine::SceneRenderer view(*renderer.Value());
        engine::Scene& scene = game.Value()->GetScene();
        // The loading frame.
        bool running = game.Value()->Step();
        view.Draw(scene);
        target.Value()->Finish();
        const int bakedAtLoad = engine::Font::BakeCount();
        frameMs.clear();
        double total = 0;
        while (running) {
            auto start = std::chrono::steady_clock::now();
            running = game.Value()->Step();
            view.Draw(scene);
            target.Value()->Present();  // resolves the samples, as a swap does
            target.Value()->Finish();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            frameMs.push_back(ms);
            total += ms;
        }
        state.SetIterationTime(total / 1000.0);
        bakes = engine::Font::BakeCount() - bakedAtLoad;
        frames = game.Value()->Frames();
        won = burrow::ProbeOutcome() == "won";
        game.Value().reset();
        std::filesystem::remove_all(dir);
    }
    double median = BenchPercentile(frameMs, 0.5), worst = BenchPercentile(frameMs, 1.0);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = BenchPercentile(frameMs, 0.99);
    state.counters["max_ms"] = worst;
    state.counters["max_over_median"] = median > 0 ? worst / median : 0;
    state.counters["frames_over_twice_median"] =
        double(std::count_if(frameMs.begin(), frameMs.end(), [&](double ms) { return ms > 2 * median; }));
    state.counters["max_frame"] = double(std::max_element(frameMs.begin(), frameMs.end()) - frameMs.begin() + 2);
    state.counters["font_bakes"] = bakes;
    state.counters["game_frames"] = double(frames);
    state.counters["won"] = won ? 1 : 0;
}

}  // namespace

// Levels 1, 5 and 10 of the first world and the first level of the second
// (ten levels a world).
BENCHMARK(GameFrameTimes)
    ->Name("Game/FrameTimes")
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(11)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
