#pragma once
// A whole career played on paper, for `burrow career`: a player who wins
// levels 1..N as the grader's planner does (earning the stars its figures
// earn against each level's par), is paid as the win screen pays, claims the
// daily reward on a new day every few levels and collects what the time away
// earned, and buys the cheapest useful thing whenever the coins allow. It
// uses the game's own star rule, reward draw and economy functions, so a
// change to any of them shows here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow/EconomyTable.h"
#include "flow/LevelStars.h"

namespace burrow {

struct CareerSetup {
    EconomyNumbers Economy;
    int RewardMin = 0, RewardMax = 0;  // the win screen's draw, max excluded
    std::vector<std::string> SkinNames;  // by skin index; skin 0 is owned from the start
    /// Each level's par, in play order; the planner's figures are the par.
    std::vector<LevelPar> Pars;
    uint64_t Seed = 1;
    /// A new day comes after every this many levels: the daily reward is
    /// claimed and the time away (a whole day, so the cap holds) pays.
    int LevelsPerDay = 5;
};

struct CareerPurchase {
    std::string Item;  // "skin", "power" or "offlineEarnings"
    int Index = 0;     // the skin, or the upgrade's new level
    int Price = 0;     // 0 for a skin given at a milestone
    std::string Name;  // the skin's name
    bool Gift = false;  // given at a level milestone, not bought
};

struct CareerLevel {
    int Level = 0;  // 1-based
    int Stars = 0;
    int CoinsWon = 0;   // the win's coins with its stars
    int CoinsDaily = 0;  // the daily reward and the time away, on a new day
    int Coins = 0;      // held after the level and its purchases
    std::vector<CareerPurchase> Purchases;
    int Power = 0, OfflineEarnings = 0;
    bool SomethingLeft = true;  // anything still to buy after this level
};

struct CareerResult {
    std::vector<CareerLevel> Levels;
    std::optional<int> FirstPurchaseLevel;
    int LongestGapLevels = 0;  // most levels in a row that bought nothing while something was left to buy
    std::optional<int> AllSkinsLevel;
    std::optional<int> TopUpgradesLevel;
};

/// Plays the career; the same setup gives the same result (it seeds the
/// game's random numbers with setup.Seed).
CareerResult SimulateCareer(const CareerSetup& setup);

}  // namespace burrow
