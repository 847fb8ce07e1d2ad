#pragma once
// The window's frame loop, one pass at a time: the window system's events
// first; while the window is in sight a frame is made (the caller steps the
// scene, which draws), presented and paced to the display. Out of sight
// (minimised, hidden, in the background, and paused by the lifecycle) nothing
// is stepped or drawn: the loop sleeps until the window system has news, as a
// phone's battery wants.
#include <chrono>

#include "app/AppLifecycle.h"
#include "app/FramePacer.h"
#include "app/SceneView.h"

namespace burrow {

class WindowLoop {
public:
    WindowLoop(SceneView& view, const AppLifecycle& lifecycle);

    /// Reads the window's events and answers whether to make a frame now. Out
    /// of sight it first waits for the next event (AwayWaitMs at most) and
    /// answers false.
    bool BeginFrame();
    /// Real seconds since the previous frame began, capped at 0.1 s (a stall,
    /// a debugger or a dragged window counts as one slow frame); the first
    /// frame back in sight counts as one refresh interval.
    float Delta() const { return delta; }
    /// Real seconds the frame just ended took, from its start to the end of
    /// its presenting and pacing (not capped): the frame-time record's figure.
    double FrameSeconds() const { return frameSeconds; }
    /// Presents the frame, then waits out the rest of the display's refresh
    /// interval unless vsync already holds the loop to it.
    void EndFrame();

    const FramePacer& Pacer() const { return pacer; }
    int AwayWaitMs = 250;

private:
    using Clock = std::chrono::steady_clock;
    static double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

    SceneView& view;
    const AppLifecycle& lifecycle;
    FramePacer pacer;
    Clock::time_point began{}, last{};
    float delta = 0;
    double frameSeconds = 0;
    bool first = true;
};

}  // namespace burrow
