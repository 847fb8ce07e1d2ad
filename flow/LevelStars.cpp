/*
 * Turns a play's outcome into stars, a gain in stars into coins and a missed star into a hint;
 * Count and MissedReason use the same two limits, so the hint agrees with the grading.
 */
#include "flow/LevelStars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Half, rounded up: a par of 5 asks for 3.
int LevelStars::SurvivorsNeeded(LevelPar par) { return par.Survivors > 0 ? (par.Survivors + 1) / 2 : 0; }

int LevelStars::CellsAllowed(LevelPar par) {
    // Whole cells: 1.25 times the par, rounded down.
    return par.Cells >= 0 ? int(std::min<int64_t>(int64_t(par.Cells) * 5 / 4, INT32_MAX)) : -1;
}

int LevelStars::Count(bool won, int survivors, int cellsDug, LevelPar par) {
    if (!won) return 0;
    if (survivors < 0 || survivors < SurvivorsNeeded(par)) return 1;
    if (par.Cells < 0 || cellsDug < 0 || cellsDug > CellsAllowed(par)) return 2;
    return 3;
}

// With a base of 25, going from 1 to 3 stars pays 12 + 12 = 24.
int LevelStars::Coins(int base, int before, int after) {
    int64_t coins = 0;
    for (int star = std::max(before, 0) + 1; star <= std::min(after, 3); ++star) coins += star == 1 ? base : base / 2;
    return int(coins);
}

std::string LevelStars::MissedReason(const StarAward& a, int star) {
    if (star <= a.Stars) return "";
    // With one star, a missed third also names the survivors, as that star comes first.
    if (star == 2 || a.Stars < 2) return "Keep " + std::to_string(SurvivorsNeeded(a.Par)) + " alive";
    if (a.Par.Cells < 0) return "No dig target here";
    return "Dig at most " + std::to_string(CellsAllowed(a.Par)) + " cells";
}
