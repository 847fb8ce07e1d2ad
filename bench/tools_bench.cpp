// Tools benchmarks: the instanced-drawing test (its per-frame step over a
// million prepared placements, and one rendered frame of its 100 instanced
// placements against the one-draw-per-placement form), and the node-point
// ribbon's cost per creation as the shared point list grows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchGpu.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/Graphics.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "tools/NodeGeneration.h"
#include "tools/NodePoint.h"
#include "tools/TestDrowMeshes.h"

using namespace engine;

namespace {

// The frame step of TestDrowMeshes with Number 1000 (1,000,000 placements).
void DrowMeshesStep(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    auto* d = scene.CreateObject("draw")->AddComponent<TestDrowMeshes>();
    d->Number = int(state.range(0));
    d->MeshShape = DevMeshShape::Cube;
    scene.Frame(1.f / 60.f);
    for (auto _ : state) {
        scene.Frame(1.f / 60.f);
        benchmark::DoNotOptimize(Graphics::Pending().data());
    }
    state.counters["placements"] = double(d->PreparedMatrices().size());
    Graphics::Clear();
}
BENCHMARK(DrowMeshesStep)->Name("Tools/DrowMeshes/Step")->Arg(1000)->Unit(benchmark::kMicrosecond);

void DrowMeshesPrepare(benchmark::State& state) {
    for (auto _ : state) {
        TestDrowMeshes d;
        d.Number = int(state.range(0));
        d.PrepareMatrices();
        benchmark::DoNotOptimize(d.PreparedMatrices().data());
    }
}
BENCHMARK(DrowMeshesPrepare)->Name("Tools/DrowMeshes/Prepare")->Arg(1000)->Unit(benchmark::kMillisecond);

// One offscreen frame: the 100 placements as one instanced draw (GPUDrow) or
// as 100 single draws (CpuDrow over a 10 x 10 grid).
void DrowMeshesRender(benchmark::State& state, bool instanced) {
    BenchGpu gpu;
    if (!gpu.Open(state)) return;
    Time::Reset();
    Scene scene;
    auto* cam = scene.CreateObject("camera")->AddComponent<SceneCamera>();
    cam->transform()->SetPosition({5, 5, -20});
    auto* d = scene.CreateObject("draw")->AddComponent<TestDrowMeshes>();
    d->Number = 10;
    d->MeshShape = DevMeshShape::Sphere;
    d->Enabled = instanced;
    if (!instanced) d->mesh = MakeShapeMesh(DevMeshShape::Sphere);
    SceneRenderer view(*gpu.Draw);
    FrameStats stats;
    std::vector<double> frameMs;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.Frame(1.f / 60.f);
        if (!instanced) d->CpuDrow();
        stats = view.Draw(scene);
        gpu.Target->Present();
        gpu.Target->Finish();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frameMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["draw_calls"] = stats.DrawCalls;
    state.counters["instances"] = stats.Instances;
}
BENCHMARK_CAPTURE(DrowMeshesRender, instanced, true)
    ->Name("Tools/DrowMeshes/Render/Instanced100")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrowMeshesRender, single, false)
    ->Name("Tools/DrowMeshes/Render/CpuDrow100")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A straight drag of N creations 0.15 apart; every creation scans the whole
// shared point list for near points, so the cost per creation grows with N.
void NodeRibbonDrag(benchmark::State& state) {
    const int n = int(state.range(0));
    Log::SetConsole(false);
    for (auto _ : state) {
        state.PauseTiming();
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        Time::Reset();
        auto scene = std::make_unique<Scene>();
        auto* g = scene->CreateObject("generator")->AddComponent<NodeGeneration>();
        state.ResumeTiming();
        for (int k = 1; k <= n; ++k) g->CreateNode({0.15f * float(k), 0, 0.05f * float(k % 4)});
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(NodePoint::GlobalTraingless.size() / 3);
    state.SetItemsProcessed(state.iterations() * n);
    NodePoint::Points.clear();
    NodePoint::GlobalTraingless.clear();
    Log::SetConsole(true);
}
BENCHMARK(NodeRibbonDrag)->Name("Tools/NodeRibbon/Drag")->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
