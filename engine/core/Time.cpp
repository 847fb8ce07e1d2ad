/*
 * Advances the shared clocks once per frame: game time by the scaled delta, real time by a clock
 * if one is set, else by the unscaled delta.
 */
#include "engine/core/Time.h"

namespace engine {

void Time::BeginFrame(float delta) {
    if (delta < 0) delta = 0;
    if (realClock) {
        double now = realClock();
        // A clock that steps back gives a delta of zero and leaves realTime unchanged.
        unscaledDelta = now > realTime ? float(now - realTime) : 0.0f;
        if (now > realTime) realTime = now;
    } else {
        unscaledDelta = delta;
        realTime += delta;
    }
    deltaTime = delta * timeScale;
    time += deltaTime;
    ++frameCount;
}

void Time::Reset() {
    time = deltaTime = unscaledDelta = 0;
    realTime = 0;
    realClock = nullptr;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    targetFrameRate = -1;
    frameCount = 0;
    inPhysics = false;
}

}  // namespace engine
