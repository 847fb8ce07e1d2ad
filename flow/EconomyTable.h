#pragma once
// The numbers of the game's economy, authored once in the main scene: what the
// upgrades cost and give, the daily rewards, the skins' prices and the skins
// given at level milestones. The shop, the panels and `burrow career` all read
// them through the small functions below, so the game and the simulation of a
// whole career can never disagree about a price.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

// The defaults are a valid table for scenes built without one (tests); the
// game's numbers are the ones authored in the main scene.
struct EconomyNumbers {
    // Coins for Power levels 1..10, in order, never falling.  [Limit: exactly 10 entries, each 1..1000000]
    std::vector<int> PowerPrices = {120, 125, 130, 140, 150, 155, 165, 180, 190, 200};
    // Coins for Offline-earnings levels 1..N, never falling.  [Limit: 1..20 entries, each 1..1000000]
    std::vector<int> OfflinePrices = {60, 120, 160, 200, 240, 270, 305, 340, 355, 370, 385, 400};
    // Coins per hour away at Offline-earnings levels 1..N (level 0 earns nothing),
    // never falling.  [Limit: as many entries as OfflinePrices, each 1..100000]
    std::vector<int> OfflineCoinsPerHour = {2, 4, 6, 8, 10, 12, 14, 17, 20, 23, 26, 30};
    // Hours away that still earn; longer absences earn no more.  [Limit: 1..168]
    int OfflineCapHours = 8;
    // Coins for days 1..7 of the daily streak.  [Limit: exactly 7 entries, each 0..1000000]
    std::vector<int> DailyRewards = {15, 20, 25, 30, 40, 50, 80};
    // What each skin costs in the shop, by skin index; skin 0 is the default
    // look and free, and a skin a milestone gives is not sold (0).
    // [Limit: one entry per skin; 0 for skin 0 and milestone skins, others 1..1000000]
    std::vector<int> SkinPrices = BuiltInSkinPrices();
    // Levels (1-based, rising) whose win gives a skin for free, and the skin
    // given at each.  [Limit: as many skins as levels; skins 1.. and all different]
    std::vector<int> MilestoneLevels = {};
    std::vector<int> MilestoneSkins = {};

    // The prices the skins carry in the game's own list.
    static std::vector<int> BuiltInSkinPrices();

    static constexpr int LevelsPerPowerLevel = 10;
    static constexpr int StreakDays = 7;

    int MaxPower() const { return int(PowerPrices.size()); }
    /// Power levels on sale after `levelsWon` levels: one per ten, at most MaxPower.
    int PowerCap(int levelsWon) const;
    /// The price of the Power level after `power`, or -1 when `power` is at the top.
    int NextPowerPrice(int power) const;
    /// Whether Power `power` may go one up after `levelsWon` levels.
    bool CanRaisePower(int power, int levelsWon) const;

    int MaxOffline() const { return int(OfflinePrices.size()); }
    /// The price of the Offline-earnings level after `level`, or -1 at the top.
    int NextOfflinePrice(int level) const;
    /// Coins per hour away at an Offline-earnings level (0 at level 0).
    int OfflineRate(int level) const;
    /// Coins earned at `level` for `awaySeconds` away: the rate over at most
    /// OfflineCapHours, whole coins, rounded down; nothing for time running backwards.
    int OfflineCoins(int level, int64_t awaySeconds) const;

    /// The reward for day `streakDay` (1-based) of the streak; after the
    /// seventh the week starts over.
    int DailyReward(int streakDay) const;

    /// The price of a skin; -1 for an index with none (not a skin, or one only
    /// milestones give).
    int SkinPrice(int skin) const;
    /// The milestone (index into MilestoneLevels) reached once `levelsWon`
    /// levels are won, the latest one; -1 for none.
    int MilestoneReached(int levelsWon) const;
    /// The milestone that gives `skin`, or -1.
    int MilestoneOfSkin(int skin) const;

    /// The first authored value that makes no sense with the others (for the
    /// loader and for tests); `skinCount` is the number of skins the game has.
    engine::FieldProblem Check(int skinCount) const;
};

class EconomyTable : public engine::Component, public EconomyNumbers {
    BURROW_COMPONENT(EconomyTable)

public:
    static inline engine::Ref<EconomyTable> Instance;  // set when it wakes

    /// The table of the running scene, or the built-in numbers without one.
    static const EconomyNumbers& Current();

protected:
    void Awake() override { Instance = this; }
};
