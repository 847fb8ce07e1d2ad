#pragma once
// An offscreen target and a renderer for GPU tests; without an EGL device the
// test is skipped (failed under ./test, see GpuRequired.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "tests/support/GpuRequired.h"

namespace rendertest {

inline std::string OutPath(const std::string& name) { return std::string(BURROW_RENDER_TEST_OUT) + "/" + name; }

// Average colour of a pixel block, rows counted from the top.
inline engine::Color Average(const engine::Image& img, int x0, int y0, int w, int h) {
    float r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            engine::Color c = img.At(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    return n ? engine::Color{r / n, g / n, b / n, 1} : engine::Color{};
}

inline float Difference(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { Open(160, 240); }

    void Open(int w, int h) {
        renderer.reset();
        auto ctx = engine::OffscreenContext::Create({w, h, 0});
        if (!ctx) BURROW_NO_GPU(ctx.Error());
        context = std::move(ctx.Value());
        auto r = engine::Renderer::Create(*context);
        ASSERT_TRUE(r) << r.Error();
        renderer = std::move(r.Value());
    }

    // A camera straight above the origin looking down: world x to the right of the
    // picture, world z up the picture.
    static engine::Camera TopDown(float height = 10, bool ortho = true, float halfSize = 5) {
        engine::Camera c;
        c.Position = {0, height, 0};
        c.Rotation = engine::Quat::Euler({90, 0, 0});
        c.Orthographic = ortho;
        c.OrthographicSize = halfSize;
        c.Background = {0, 0, 1, 1};
        return c;
    }

    engine::Image Draw(const engine::DrawList& list) {
        lastStats = renderer->Render(list);
        return context->ReadPixels();
    }

    std::unique_ptr<engine::OffscreenContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    engine::FrameStats lastStats;
};

}  // namespace rendertest
