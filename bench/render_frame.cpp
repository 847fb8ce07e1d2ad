// Render/Frame/720x1280/sample: one offscreen frame of a synthetic level view —
// a 64 x 64 dug board, 60 instanced characters, particles, crowd counters and the
// play screen's text — drawn and finished on the GPU (llvmpipe in CI).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchGpu.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/SampleBoard.h"

namespace {

void RenderFrame(benchmark::State& state) {
    BenchGpu gpu;
    if (!gpu.Open(state)) return;
    rendertest::SampleBoard board;
    board.DigPattern();
    board.Build(*gpu.Draw);
    engine::DrawList list;
    std::vector<double> frameMs;
    engine::FrameStats stats;
    float time = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The scene layer refills the list every frame; that is part of the cost.
        list.Clear();
        board.Fill(list, time);
        stats = gpu.Draw->Render(list);
        gpu.Target->Present();
        gpu.Target->Finish();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frameMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        time += 1.f / 60.f;
    }
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) {
        state.counters["median_ms"] = frameMs[frameMs.size() / 2];
        state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
    }
    state.counters["draw_calls"] = stats.DrawCalls;
    state.counters["triangles"] = stats.Triangles;
    state.counters["instances"] = stats.Instances;
}

}  // namespace

BENCHMARK(RenderFrame)
    ->Name("Render/Frame/720x1280/sample")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
