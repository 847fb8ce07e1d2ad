// The window's frame loop: out of sight (minimised or hidden) nothing is
// stepped, drawn or presented and the game stands paused; back in sight it
// goes on. The frame pacer under it adds nothing while vsync holds the
// presents to the refresh, and waits out the rest of each interval otherwise.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "app/AppLifecycle.h"
#include "app/FramePacer.h"
#include "app/SceneView.h"
#include "app/WindowLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace burrow;

namespace {

TEST(FramePacerTest, WaitsOnlyWhereThePresentsDoNot) {
    const double refresh = 1 / 60.0;
    struct Case {
        const char* Name;
        double Frame;  // begin to present, seconds
        bool Held;
        double Period;  // begin to begin, on average
    } cases[] = {
        {"vsync holds each present to the refresh", refresh, true, refresh},
        {"a fast loop where vsync does not hold", 0.002, false, refresh},
        {"a loop just faster than the refresh", 0.012, false, refresh},
        {"frames slower than the refresh", 0.03, true, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FramePacer pacer(60);
        double t = 1000, begunAt32 = 0;
        for (int frame = 0; frame < 64; ++frame) {
            if (frame == 32) begunAt32 = t;
            double wait = pacer.Wait(t, t + c.Frame);
            EXPECT_GE(wait, 0);
            t += c.Frame + wait + (wait > 0 ? 0.0004 : 0);  // sleeps overshoot a little
        }
        EXPECT_EQ(pacer.Held(), c.Held);
        EXPECT_NEAR((t - begunAt32) / 32, c.Period, 2e-4) << "no oversleep piles up";
    }
    // A display of unknown rate is paced as a 60 Hz one.
    EXPECT_DOUBLE_EQ(FramePacer(0).Interval(), refresh);
    // Vsync that stops holding (another display, a driver's change) is noticed.
    FramePacer pacer(60);
    double t = 0;
    for (int frame = 0; frame < 20; ++frame, t += refresh) pacer.Wait(t, t + refresh);
    ASSERT_TRUE(pacer.Held());
    for (int frame = 0; frame < 20; ++frame) t += 0.002 + pacer.Wait(t, t + 0.002);
    EXPECT_FALSE(pacer.Held());
}

bool displayRequired() {
    const char* v = std::getenv("BURROW_REQUIRE_DISPLAY");
    return v && *v && std::string_view(v) != "0";
}

// Runs under xvfb-run through its own CTest entry, where a missing display fails.
TEST(WindowLoopTest, OutOfSightNothingIsSteppedOrDrawnAndTheGameIsPaused) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (displayRequired()) GTEST_FAIL() << "no display";
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    engine::Time::Reset();
    auto view = SceneView::OpenWindow(360, 640, false);
    ASSERT_TRUE(view) << view.Error();
    SceneView& v = *view.Value();
    AppLifecycle lifecycle({});
    v.OnAppEvent = [&](engine::AppEvent e) { lifecycle.Handle(e); };
    engine::Scene scene;
    long drawn = 0;  // the frames' render steps
    scene.RenderHook = [&] {
        v.Draw(scene);
        ++drawn;
    };
    WindowLoop loop(v, lifecycle);
    loop.AwayWaitMs = 5;
    long stepped = 0;
    auto run = [&](int passes) {
        for (int i = 0; i < passes; ++i)
            if (loop.BeginFrame()) {
                scene.Frame(loop.Delta());
                ++stepped;
                loop.EndFrame();
            }
    };
    SDL_Window* window = v.NativeWindow();
    auto windowEvent = [&](SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window);
        e.window.event = Uint8(what);
        SDL_PushEvent(&e);
    };
    run(5);
    ASSERT_EQ(stepped, 5);
    EXPECT_EQ(drawn, 5);
    EXPECT_EQ(v.FramesPresented(), 5);

    struct Away {
        const char* How;
        std::function<void()> Leave, Back;
    } ways[] = {
        {"minimised", [&] { windowEvent(SDL_WINDOWEVENT_MINIMIZED); }, [&] { windowEvent(SDL_WINDOWEVENT_RESTORED); }},
        {"hidden", [&] { SDL_HideWindow(window); }, [&] { SDL_ShowWindow(window); }},
    };
    for (const Away& away : ways) {
        SCOPED_TRACE(away.How);
        long steppedBefore = stepped, drawnBefore = drawn, presentedBefore = v.FramesPresented();
        away.Leave();
        run(8);
        EXPECT_EQ(stepped, steppedBefore) << "no frame is stepped";
        EXPECT_EQ(drawn, drawnBefore) << "nothing is drawn";
        EXPECT_EQ(v.FramesPresented(), presentedBefore) << "nothing is presented";
        EXPECT_TRUE(lifecycle.Paused());
        EXPECT_EQ(engine::Time::TimeScale(), 0.f);
        away.Back();
        run(8);
        EXPECT_GT(stepped, steppedBefore) << "back in sight, it plays on";
        EXPECT_EQ(drawn, stepped);
        EXPECT_EQ(v.FramesPresented(), stepped);
        EXPECT_FALSE(lifecycle.Paused());
        EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    }
    engine::Time::Reset();
}

}  // namespace
