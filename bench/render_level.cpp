// Render/Frame/720x1280/<level>: one offscreen frame of a real level — the first
// scene with its screens and a stored level, autoplayed for 600 frames so that
// the board is dug and the crowds are out — drawn by SceneRenderer and finished
// on the GPU (llvmpipe in CI). Between timed frames the game steps on untimed,
// so the board meshes, characters and counters change as they do in play.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "bench/BenchGame.h"
#include "bench/BenchGpu.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/LabelLayout.h"

namespace {

constexpr int kWarmupFrames = 600;
constexpr int kTimedFrames = 300;

void RenderLevelFrame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const int level = int(state.range(0));
    const std::string dir = BenchFreshDataDir();
    burrow::Options o = BenchAutoplayOptions(level, dir, 1000000);
    auto game = burrow::HeadlessGame::Start(o);
    if (!game) {
        state.SkipWithError(("level did not start: " + game.Error()).c_str());
        return;
    }
    BenchGpu gpu;
    if (!gpu.Open(state)) return;
    engine::Scene& scene = game.Value()->GetScene();
    bool running = true;
    for (int i = 0; i < kWarmupFrames && running; ++i) running = game.Value()->Step();

    engine::SceneRenderer view(*gpu.Draw);
    std::vector<double> frameMs;
    engine::FrameStats stats;
    size_t characters = 0, labels = 0;
    view.Draw(scene);  // first uploads of every mesh are not a steady frame
    gpu.Target->Finish();
    for (auto _ : state) {
        for (int i = 0; i < kTimedFrames; ++i) {
            if (running) running = game.Value()->Step();
            auto start = std::chrono::steady_clock::now();
            stats = view.Draw(scene);
            gpu.Target->Finish();
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        double total = 0;
        for (size_t i = frameMs.size() - kTimedFrames; i < frameMs.size(); ++i) total += frameMs[i];
        state.SetIterationTime(total / 1000.0 / kTimedFrames);
        characters = view.LastList().Characters.size();
        labels = view.LastList().Texts.size() + engine::ui::LabelLayout::Compute(720, 1280).size();
    }
    state.counters["median_ms"] = BenchPercentile(frameMs, 0.5);
    state.counters["p99_ms"] = BenchPercentile(frameMs, 0.99);
    state.counters["draw_calls"] = stats.DrawCalls;
    state.counters["triangles"] = stats.Triangles;
    state.counters["instances"] = stats.Instances;
    state.counters["characters"] = double(characters);
    state.counters["world_labels"] = double(labels);
    state.counters["game_frames"] = double(game.Value()->Frames());
    game.Value().reset();
    std::filesystem::remove_all(dir);
}

}  // namespace

// Level 1, level 5 (the first boss) and level 10 (the largest board work).
BENCHMARK(RenderLevelFrame)
    ->Name("Render/Frame/720x1280")
    ->Arg(0)
    ->Arg(4)
    ->Arg(9)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
