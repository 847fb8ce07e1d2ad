#pragma once
// The two upgrades bought in the shop's upgrade tab. Power: each level adds one
// character to the player's crowd at the start of every level, up to MaxPower
// levels, and never more than one level per ten levels won. Offline earnings:
// coins per hour while the game is closed (see OfflineEarnings).

#include <optional>

class Upgrades {
public:
    static constexpr int MaxPower = 10;

    /// The most Power levels a player who has won up to the zero-based
    /// furthestLevel may hold: one per ten levels, MaxPower at most.
    static int PowerCap(int furthestLevel);
    /// The Power of the level being played: the run's own when set, else the
    /// player's stored level held within both caps.
    static int PowerInPlay();

    /// A run's own Power: 0 unless the command line gives --power (tests,
    /// benchmarks and recorded runs keep their frame counts); none: the
    /// player's stored one (the game in a window).
    static inline std::optional<int> RunPower = 0;
};
