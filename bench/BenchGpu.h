#pragma once
// An offscreen GL target and renderer for the drawing benchmarks; skips the
// benchmark with the reason when the machine has no EGL device.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"

struct BenchGpu {
    std::unique_ptr<engine::OffscreenContext> Target;
    std::unique_ptr<engine::Renderer> Draw;

    /// False (and the benchmark skipped) when there is no offscreen GL.
    bool Open(benchmark::State& state, int width = 720, int height = 1280) {
        auto ctx = engine::OffscreenContext::Create({width, height, 0});
        if (!ctx) {
            state.SkipWithError(("no offscreen GPU: " + ctx.Error()).c_str());
            return false;
        }
        Target = std::move(ctx.Value());
        auto renderer = engine::Renderer::Create(*Target);
        if (!renderer) {
            state.SkipWithError(renderer.Error().c_str());
            return false;
        }
        Draw = std::move(renderer.Value());
        return true;
    }
};
