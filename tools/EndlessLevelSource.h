#pragma once
// The levels past the end of the level list. Each is built from the stored
// level alone: sketches from the level generator with seeds derived from the
// level, the first that passes the quick check kept (a known-good level after
// a few refusals), written as a level template and board data by the level
// writer. The text is made on a worker thread while the win panel shows; the
// engine's objects are made on the main thread when the level loads.

#include <cstdint>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <optional>
#include <string>

#include "flow/EndlessLevels.h"
#include "tools/LevelSketch.h"
#include "tools/QuickCheck.h"

namespace burrow {

/// Makes a level sketch from a seed for a tier (a world's mechanics).
using SketchMaker = std::function<LevelSketch(uint64_t seed, int tier)>;

/// Endless levels use every mechanic there is: the last world's tier.
constexpr int kEndlessTier = 10;
/// Sketches tried per level before the known-good one stands in.
constexpr int kEndlessTries = 8;

/// What one endless level is made of, all text: pure data, made on any thread.
struct EndlessContent {
    int Level = 0;  ///< the stored (zero-based) level
    LevelSketch Sketch;
    QuickVerdict Check;
    std::string TemplateText, BoardText;
    uint64_t Seed = 0;  ///< the kept sketch's seed
    int Tries = 0;      ///< sketches made until one passed
    bool Fallback = false;
};

/// The template name of stored level `level`: "endless/level" and the
/// number the player sees.
std::string EndlessLevelName(int level);
/// The seed of a level's attempt: a mix of both, the same on every machine.
uint64_t EndlessSeed(int level, int attempt);
/// The level that stands in when no sketch passes: a known-good layout,
/// mirrored by the level so that two in a row differ.
LevelSketch EndlessFallbackSketch(int level);
/// Builds the content of stored level `level`. Touches no engine state: safe
/// on a worker thread.
EndlessContent MakeEndlessContent(int level, const SketchMaker& maker);

/// One worker thread, started with the source, makes the levels asked for
/// ahead: the frame that asks only hands it a number, and the worker runs on
/// cores the game leaves idle. Called on the main thread; the worker sees
/// nothing of the source but the level it is given.
class EndlessLevelSource : public EndlessLevels {
public:
    explicit EndlessLevelSource(SketchMaker maker);
    /// Waits for a level still being made, then ends the worker.
    ~EndlessLevelSource() override;

    void Prepare(int level) override;
    engine::GameObject* Make(engine::Scene& scene, int level) override;

    /// The content of a level: the one made already, or made now.
    const EndlessContent& Content(int level);
    /// The worker has made level and nothing has taken it yet.
    bool Ready(int level);

private:
    void work();

    SketchMaker maker;
    std::optional<EndlessContent> made;  // the main thread's: the level last loaded
    std::mutex lock;                     // guards what follows
    std::condition_variable changed;
    int wanted = -1;   // a level to make next
    int working = -1;  // the level being made
    std::optional<EndlessContent> ready;
    bool stopping = false;
    std::thread worker;  // last: started once everything above exists
};

}  // namespace burrow
