/*
 * Keeps a replay in the store as three numbers, the replay, current and furthest levels: Start
 * sets them up, IsReplay compares them and Finish puts the current level back.
 */
#include "flow/LevelReplay.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "prefs/GamePrefs.h"

int LevelReplay::Reached() { return std::max(GamePrefs::GetFurthestLevel(), GamePrefs::GetCurrentLevel()); }

bool LevelReplay::IsReplay() {
    int current = GamePrefs::GetCurrentLevel();
    return GamePrefs::GetReplayLevel() == current && current >= 0 && current < GamePrefs::GetFurthestLevel();
}

bool LevelReplay::Start(int level) {
    int reached = Reached();
    if (level < 0 || level >= reached) return false;
    // Bookkeeping of the map's: its writes leave the game's draws as they were.
    engine::Random::Untouched keepDraws;
    // With furthest 0 and current 7, Start(3) first stores 7 as furthest; otherwise overwriting
    // the current level would lose it.
    if (GamePrefs::GetFurthestLevel() < reached) GamePrefs::SetFurthestLevel(reached);
    GamePrefs::SetReplayLevel(level);
    GamePrefs::SetCurrentLevel(level);
    return true;
}

void LevelReplay::Finish() {
    engine::Random::Untouched keepDraws;
    // Asked before the replay level is cleared, since the answer depends on it.
    bool replay = IsReplay();
    if (GamePrefs::GetReplayLevel() != -1) GamePrefs::SetReplayLevel(-1);
    if (replay) GamePrefs::SetCurrentLevel(GamePrefs::GetFurthestLevel());
}
