#include "engine/core/Time.h"

namespace engine {

void Time::BeginFrame(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    unscaledDelta = realDelta;
    realTime += realDelta;
    deltaTime = realDelta * timeScale;
    time += deltaTime;
    ++frameCount;
}

void Time::Reset() {
    time = deltaTime = realTime = unscaledDelta = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    targetFrameRate = -1;
    frameCount = 0;
    inPhysics = false;
}

}  // namespace engine
