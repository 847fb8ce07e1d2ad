/*
 * Holds the arithmetic behind upgrade prices, offline pay, streak rewards and skin prices, all
 * read from one set of authored lists. Callers reach the lists through Current(), and the lookups
 * test their argument before indexing, answering 0 or -1 when it is out of range. The ranges given
 * at registration bound single entries, while Check compares the lists with each other.
 */
#include "flow/EconomyTable.h"

#include <algorithm>
#include <string>

#include "flow/PlayerSkins.h"

using namespace engine;

// MilestoneSkins starts at 1, which keeps the free skin 0 from being a milestone's gift;
// SkinPrices admits 0 for every entry, so Check has to tell which skins may carry it.
BURROW_REGISTER(EconomyTable) {
    type.Field("PowerPrices", &EconomyNumbers::PowerPrices, {1, 1000000});
    type.Field("OfflinePrices", &EconomyNumbers::OfflinePrices, {1, 1000000});
    type.Field("OfflineCoinsPerHour", &EconomyNumbers::OfflineCoinsPerHour, {1, 100000});
    type.Field("OfflineCapHours", &EconomyNumbers::OfflineCapHours, {1, 168});
    type.Field("DailyRewards", &EconomyNumbers::DailyRewards, {0, 1000000});
    type.Field("SkinPrices", &EconomyNumbers::SkinPrices, {0, 1000000});
    type.Field("MilestoneLevels", &EconomyNumbers::MilestoneLevels, {1, 100000});
    type.Field("MilestoneSkins", &EconomyNumbers::MilestoneSkins, {1, 1000});
    // The skin count is asked for when the check runs, not when the type is registered.
    type.Check([](const EconomyTable& t) { return t.Check(PlayerSkins::Count()); });
}

// The defaults are built on the first call, even when a table is awake, and last until the program
// ends. A scene's table lasts only as long as its component, so ask again instead of keeping the
// reference.
const EconomyNumbers& EconomyTable::Current() {
    static const EconomyNumbers builtIn;
    if (EconomyTable* t = Instance.Get()) return *t;
    return builtIn;
}

// Keeps the order of All(), since a skin's index is its place in this list.
std::vector<int> EconomyNumbers::BuiltInSkinPrices() {
    std::vector<int> prices;
    for (const PlayerSkin& s : PlayerSkins::All()) prices.push_back(s.Price);
    return prices;
}

// Whole tens count: 9 wins give 0, 37 give 3, and 250 give 25, cut to 10 with ten prices. A
// negative count is taken as no wins.
int EconomyNumbers::PowerCap(int levelsWon) const {
    return std::clamp(std::max(levelsWon, 0) / LevelsPerPowerLevel, 0, MaxPower());
}

// The level owned is also the index of the next one's price: with the defaults, power 0 reads 120,
// power 9 reads 200 and power 10 gives -1.
int EconomyNumbers::NextPowerPrice(int power) const {
    if (power < 0 || power >= MaxPower()) return -1;
    return PowerPrices[size_t(power)];
}

// PowerCap never passes MaxPower, so a true answer means NextPowerPrice has a price. Coins are not
// looked at.
bool EconomyNumbers::CanRaisePower(int power, int levelsWon) const {
    return power >= 0 && power < PowerCap(levelsWon);
}

int EconomyNumbers::NextOfflinePrice(int level) const {
    if (level < 0 || level >= MaxOffline()) return -1;
    return OfflinePrices[size_t(level)];
}

// Levels count from 1, entries from 0: default level 3 reads entry 2, which is 6. A level past the
// list keeps the last rate.
int EconomyNumbers::OfflineRate(int level) const {
    if (level <= 0 || OfflineCoinsPerHour.empty()) return 0;
    return OfflineCoinsPerHour[size_t(std::min(level, int(OfflineCoinsPerHour.size())) - 1)];
}

// Multiplies before dividing, in 64 bits, so part hours count: 6 an hour over 5400 seconds gives
// 9, where whole hours alone would give 6.
int EconomyNumbers::OfflineCoins(int level, int64_t awaySeconds) const {
    int64_t seconds = std::clamp<int64_t>(awaySeconds, 0, int64_t(OfflineCapHours) * 3600);
    return int(int64_t(OfflineRate(level)) * seconds / 3600);
}

// With the defaults day 7 reads entry 6 (80) and day 8 wraps to entry 0 (15).
int EconomyNumbers::DailyReward(int streakDay) const {
    if (streakDay < 1 || DailyRewards.empty()) return 0;
    return DailyRewards[size_t((streakDay - 1) % int(DailyRewards.size()))];
}

// A milestone skin's stored 0 comes out as -1, so it can't pass for a free skin.
int EconomyNumbers::SkinPrice(int skin) const {
    if (skin < 0 || skin >= int(SkinPrices.size()) || MilestoneOfSkin(skin) >= 0) return -1;
    return SkinPrices[size_t(skin)];
}

// Keeps the last match, which is the highest only because Check demands rising levels: for 5, 20,
// 50 and 30 wins it gives 1.
int EconomyNumbers::MilestoneReached(int levelsWon) const {
    int reached = -1;
    for (size_t i = 0; i < MilestoneLevels.size(); ++i)
        if (MilestoneLevels[i] <= levelsWon) reached = int(i);
    return reached;
}

int EconomyNumbers::MilestoneOfSkin(int skin) const {
    auto it = std::find(MilestoneSkins.begin(), MilestoneSkins.end(), skin);
    return it == MilestoneSkins.end() ? -1 : int(it - MilestoneSkins.begin());
}

namespace {
// The first place where a list falls, as a problem naming the field.
FieldProblem falling(const char* field, const std::vector<int>& list, const char* what) {
    // Starting at 1 lets empty and one-entry lists pass; equal neighbours pass too.
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i] < list[i - 1])
            return {field, std::string(what) + " " + std::to_string(i + 1) + " (" + std::to_string(list[i]) +
                               ") is below " + what + " " + std::to_string(i) + " (" + std::to_string(list[i - 1]) +
                               "); they may not fall"};
    return {};
}
std::string count(size_t n) { return std::to_string(n); }
}  // namespace

// Stops at the first problem. List sizes are compared before the loops that pair their entries.
FieldProblem EconomyNumbers::Check(int skinCount) const {
    if (PowerPrices.size() != 10)
        return {"PowerPrices", "expected 10 prices, one per Power level, got " + count(PowerPrices.size())};
    if (auto p = falling("PowerPrices", PowerPrices, "level")) return p;
    if (OfflinePrices.empty() || OfflinePrices.size() > 20)
        return {"OfflinePrices", "expected 1 to 20 prices, one per level, got " + count(OfflinePrices.size())};
    if (auto p = falling("OfflinePrices", OfflinePrices, "level")) return p;
    if (OfflineCoinsPerHour.size() != OfflinePrices.size())
        return {"OfflineCoinsPerHour", "expected one rate per Offline-earnings level (" + count(OfflinePrices.size()) +
                                           "), got " + count(OfflineCoinsPerHour.size())};
    if (auto p = falling("OfflineCoinsPerHour", OfflineCoinsPerHour, "level")) return p;
    if (DailyRewards.size() != size_t(StreakDays))
        return {"DailyRewards", "expected 7 rewards, one per day of the streak, got " + count(DailyRewards.size())};
    if (SkinPrices.size() != size_t(skinCount))
        return {"SkinPrices", "expected one price per skin (" + count(size_t(skinCount)) + "), got " +
                                  count(SkinPrices.size())};
    if (MilestoneSkins.size() != MilestoneLevels.size())
        return {"MilestoneSkins", "expected one skin per milestone level (" + count(MilestoneLevels.size()) +
                                      "), got " + count(MilestoneSkins.size())};
    for (size_t i = 1; i < MilestoneLevels.size(); ++i)
        if (MilestoneLevels[i] <= MilestoneLevels[i - 1])
            return {"MilestoneLevels", "milestone " + count(i + 1) + " (level " + std::to_string(MilestoneLevels[i]) +
                                           ") must come after milestone " + count(i) + " (level " +
                                           std::to_string(MilestoneLevels[i - 1]) + ")"};
    for (size_t i = 0; i < MilestoneSkins.size(); ++i) {
        int skin = MilestoneSkins[i];
        if (skin >= skinCount)
            return {"MilestoneSkins", "skin " + std::to_string(skin) + " does not exist (the game has " +
                                          count(size_t(skinCount)) + " skins)"};
        // The search returns the first place of a skin, so in 3, 5, 3 the last entry finds 0
        // instead of 2 and is reported.
        if (MilestoneOfSkin(skin) != int(i))
            return {"MilestoneSkins", "skin " + std::to_string(skin) + " is given at two milestones"};
    }
    if (!SkinPrices.empty() && SkinPrices[0] != 0)
        return {"SkinPrices", "skin 0 is the default look and must be free (0), got " + std::to_string(SkinPrices[0])};
    for (size_t i = 1; i < SkinPrices.size(); ++i) {
        bool milestone = MilestoneOfSkin(int(i)) >= 0;
        if (milestone && SkinPrices[i] != 0)
            return {"SkinPrices", "skin " + count(i) + " is given at a milestone and is not sold: its price must be 0, got " +
                                      std::to_string(SkinPrices[i])};
        if (!milestone && SkinPrices[i] < 1)
            return {"SkinPrices", "skin " + count(i) + " is sold and needs a price of 1 or more, got " +
                                      std::to_string(SkinPrices[i])};
    }
    return {};
}
