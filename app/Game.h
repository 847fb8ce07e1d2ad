#pragma once
#include <memory>
#include <optional>

#include "app/Cli.h"
#include "engine/core/Result.h"

namespace engine {
class Scene;
class WallClock;
}

namespace burrow {

/// A headless run, frame by frame (the runner, tests and benchmarks).
class HeadlessGame {
public:
    /// Opens the player's data, loads the first scene; fails on bad input or
    /// content (the error is empty when the loader has already logged it).
    static engine::Result<std::unique_ptr<HeadlessGame>> Start(const Options& options);
    ~HeadlessGame();
    /// One frame of 1/60 s; false once the run is over (--frames, or 3 s after
    /// an autoplayed outcome).
    bool Step();
    long Frames() const;
    engine::Scene& GetScene();
    /// Commits, writes the screenshot and the report; the exit code.
    int Finish();

    struct State;

private:
    explicit HeadlessGame(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

/// The run's random seed: --seed when given, 1 for a headless run (runs
/// repeat exactly), else a new one from the system's entropy.
uint64_t RunSeed(const Options& options);
/// The Power a run plays at: --power when given; else 0 for every run that is
/// measured or repeated (headless, autoplay, a recorded pointer, a report, the
/// editor), so their frame counts do not depend on the player's upgrades; none
/// (the player's own, within its caps) for play in a window.
std::optional<int> RunPower(const Options& options);
/// The calendar a run plays with: from --now when given (moving on with the
/// run's real time); else the device's clock for play in a window, as for
/// RunPower; else none (no offline earnings, no daily reward).
std::unique_ptr<engine::WallClock> RunClock(const Options& options);
/// Whether every output target (--screenshot, --report, --timing, --audio-out) can be
/// written, checked before the run.
engine::Status CheckOutputs(const Options& options);
/// Runs the game headless or in a window; returns the process exit code.
int RunGame(const Options& options);
/// `burrow prefs ...` and `burrow analytics ...`.
int RunSubcommand(const Options& options);

}  // namespace burrow
