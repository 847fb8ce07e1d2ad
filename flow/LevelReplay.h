#pragma once
// Playing a won level again from the level map. The stored level is set to the
// replayed one for that play, so the level, its reports and its world's look
// are those of the replay; its outcome, won or lost, sets the stored level
// back to the furthest level reached. The replay is kept in the store with
// the level, so one cut off by a kill is still a replay when the game comes
// back.

class LevelReplay {
public:
    /// The zero-based level the player goes on with: the furthest level won
    /// past, or the stored level when that is further (a store older than the
    /// furthest level's key).
    static int Reached();
    /// Whether the stored level is a replay from the map: the level the map
    /// started, still stored, before the furthest level.
    static bool IsReplay();
    /// Stores level (before Reached()) as the one to play. The furthest level
    /// is brought up to Reached() first, so that the outcome finds its way back.
    /// Returns false, changing nothing, for a level not yet won.
    static bool Start(int level);
    /// After an outcome: a replay's stored level goes back to the furthest
    /// level. Any other play keeps its stored level.
    static void Finish();
};
