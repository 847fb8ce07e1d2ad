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

    enum class Kind { Power, Offline };
    enum class Outcome { Bought, TooFewCoins, Capped, AtTop };
    /// What the shop shows for an upgrade: its level, the most it has, the
    /// next level's price (-1 at the top) and whether that level is on sale
    /// now (Power: one level per ten levels won).
    struct Offer {
        int Level = 0, Max = 0, Price = -1;
        bool OnSale = false;
        /// Power only: the level (1-based) whose win puts the next level on sale.
        int UnlockLevel = 0;
    };
    static Offer Look(Kind kind);
    /// A tap on an upgrade's buy button: takes the price and raises the level
    /// when it is on sale and the coins suffice.
    static Outcome Buy(Kind kind);

    /// A run's own Power: 0 unless the command line gives --power (tests,
    /// benchmarks and recorded runs keep their frame counts); none: the
    /// player's stored one (the game in a window).
    static inline std::optional<int> RunPower = 0;
};
