#pragma once
// The grader's simulated players. Each plays the level now running with the
// pointer, as a person would: it picks a crowd, plans a trench from the
// player's dug network to it that keeps clear of the other crowds, drags the
// finger along it on screen and waits for the crowd to arrive and settle
// before the next stroke. The personas differ only in what they pick next
// and how steady their hand is.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class CharacterCell;

namespace burrow {

/// The casual player's hand and habits, fixed before any level was graded:
/// its pass rate is a yardstick across levels only while these stay put.
struct CasualHabits {
    static constexpr double SecondNearest = 0.2;  ///< chance to connect the second-nearest crowd instead
    static constexpr float WanderCells = 1.5f;    ///< standard deviation of a stroke's wander, in cells
    static constexpr float PauseMin = 0.5f;       ///< seconds between strokes, drawn evenly ...
    static constexpr float PauseMax = 2.0f;       ///< ... up to this
};

/// Who plays a run: the persona, the planner's digs and the seed of its habits.
struct PlayerSetup {
    /// "planner", "rule", "greedy", "digAll" or "casual".
    std::string Persona = "rule";
    /// The planner's crowds to dig to, as indices into the layout's crowds
    /// (1 is the first of the level's other crowds).
    std::vector<int> Digs;
    uint64_t Seed = 1;
};

/// Whether name is one of the personas.
bool KnownPersona(const std::string& name);

/// What a run showed, read when the level is over.
struct PlayerResult {
    std::string Outcome = "running";  ///< "won", "lost" or "running" (ran out of time)
    double Seconds = 0;               ///< game time from the player's start to the outcome
    int Margin = 0;  ///< survivors of a win; a loss: the crowd minus the enemy it lost to (zero or less)
    int CellsDug = 0;  ///< sand cells turned dug
};

class GradePlayer {
public:
    explicit GradePlayer(PlayerSetup setup);
    ~GradePlayer();
    /// Sets the pointer for the coming frame.
    void Step();
    /// After the last frame.
    PlayerResult Result() const;
    /// No further move is left to make (the plan ran out or nothing can be reached).
    bool GaveUp() const { return gaveUp; }
    /// Gave up, and the player's crowd stands free: nothing more will happen.
    bool Idle() const;

private:
    CharacterCell* chooseTarget();
    bool plan(CharacterCell* target, bool keepClear);
    void drag();
    void release();
    void watch();

    PlayerSetup setup;
    std::mt19937_64 rng;
    std::vector<engine::Vec2> stroke;  // board coordinates, as floats: a wandering hand is between cells
    std::vector<std::vector<engine::Vec2>> queued;  // digAll's strokes still to draw
    float progress = 0;
    float readyAt = -1;  // game time before which the player waits
    CharacterCell* lastTarget = nullptr;
    int tries = 0;
    bool gaveUp = false, digAllPlanned = false, charged = false;
    int dugAtStart = -1;
    // For the margin of a loss: counts as they were when the crowd last stood free.
    int freeCrowd = 0;
    std::vector<int> freeCounts;
    double startedAt = 0;  // game time when the player took over
    double outcomeAt = -1;
    int margin = 0;
};

}  // namespace burrow
