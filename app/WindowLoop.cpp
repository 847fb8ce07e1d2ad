#include "app/WindowLoop.h"

#include <algorithm>
#include <thread>

#include "engine/core/Time.h"

namespace burrow {

namespace {
// The display's rate, lowered to the game's own target when it sets one.
double paceRate(const SceneView& view) {
    int display = view.RefreshRate() > 0 ? view.RefreshRate() : 60;
    int target = engine::Time::TargetFrameRate();
    return target > 0 ? std::min(display, target) : display;
}
}  // namespace

WindowLoop::WindowLoop(SceneView& v, const AppLifecycle& l) : view(v), lifecycle(l), pacer(paceRate(v)) {}

bool WindowLoop::BeginFrame() {
    view.PollEvents();
    if (lifecycle.OutOfSight() || view.OutOfSight()) {
        view.WaitForEvents(AwayWaitMs);
        first = true;  // the time away is no frame's time
        return false;
    }
    began = Clock::now();
    if (first) {
        // Back in sight (or the very first frame): the display may be another one.
        pacer = FramePacer(paceRate(view));
        delta = float(pacer.Interval());
        first = false;
    } else {
        delta = std::min(std::chrono::duration<float>(began - last).count(), 0.1f);
    }
    last = began;
    return true;
}

void WindowLoop::EndFrame() {
    view.Present();
    auto presented = Clock::now();
    double wait = pacer.Wait(seconds(began), seconds(presented));
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    frameSeconds = std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace burrow
