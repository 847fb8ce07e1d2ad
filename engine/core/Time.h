#pragma once
/// @file Game time (scaled), real time (unscaled) and the frame clock.

#include <functional>

namespace engine {

/// The clock the game reads. The runner advances it once per frame; inside
/// physics steps DeltaTime() is the fixed step.
class Time {
public:
    /// Game time in seconds since the start: frozen while TimeScale() is 0.
    static float GameTime() { return time; }
    /// Game seconds of this frame (the fixed step inside a physics step).
    static float DeltaTime() { return inPhysics ? fixedDeltaTime * timeScale : deltaTime; }
    /// Real seconds since the application started, not affected by the time scale.
    static float RealTimeSinceStartup() { return float(realTime); }
    /// The same in double precision: what long measures (the level timer) read.
    static double RealTimeSeconds() { return realTime; }
    static float UnscaledDeltaTime() { return unscaledDelta; }
    static float TimeScale() { return timeScale; }
    /// [Limit: >= 0] 0 stops game time, physics steps and game-time waits.
    static void SetTimeScale(float s) { timeScale = s < 0 ? 0 : s; }
    /// Game seconds between physics steps (0.02 by default).
    static float FixedDeltaTime() { return fixedDeltaTime; }
    static void SetFixedDeltaTime(float s) { fixedDeltaTime = s; }
    static int TargetFrameRate() { return targetFrameRate; }
    static void SetTargetFrameRate(int fps) { targetFrameRate = fps; }
    static long FrameCount() { return frameCount; }
    static bool InPhysicsStep() { return inPhysics; }

    /// Starts a frame that advances game time by delta seconds (times the
    /// time scale). Real time is then read from the real clock when one is
    /// set, else it advances by delta too (headless runs stay deterministic).
    static void BeginFrame(float delta);
    /// Sets the real clock directly (tests, or a runner with its own clock).
    static void SetRealTime(double seconds) { realTime = seconds; }
    /// Real seconds since start from a clock of the runner's (a monotonic
    /// clock in the window): nothing is lost to summing frame times or to a
    /// cap on a stalled frame's game time. Empty: the sum of frame deltas.
    static void SetRealClock(std::function<double()> clock) { realClock = std::move(clock); }
    /// Back to the state at program start (a new run in the same process).
    static void Reset();

private:
    friend class Scene;
    static inline float time = 0, deltaTime = 0, unscaledDelta = 0;
    static inline double realTime = 0;
    static inline std::function<double()> realClock;
    static inline float timeScale = 1, fixedDeltaTime = 0.02f;
    static inline int targetFrameRate = -1;
    static inline long frameCount = 0;
    static inline bool inPhysics = false;
};

}  // namespace engine
