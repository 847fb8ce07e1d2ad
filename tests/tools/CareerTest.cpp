// A simulated career: a small fixture with known prices buys what a player
// would, a gift at a milestone is not a purchase, and the same setup plays
// the same career to the coin.
#include <gtest/gtest.h>

#include <string>

#include "tools/Career.h"

using namespace burrow;

namespace {

std::string describe(const CareerPurchase& p) {
    return p.Item + " " + std::to_string(p.Index) + (p.Gift ? " gift" : "") + " for " + std::to_string(p.Price);
}

std::vector<std::string> purchases(const CareerLevel& l) {
    std::vector<std::string> out;
    for (const CareerPurchase& p : l.Purchases) out.push_back(describe(p));
    return out;
}

// Three levels, three skins, one Offline-earnings level; every win draws
// exactly 10 coins, so each figure can be worked out by hand.
CareerSetup fixture() {
    CareerSetup s;
    EconomyNumbers& e = s.Economy;
    e.PowerPrices = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};  // out of reach: under ten wins
    e.OfflinePrices = {30};
    e.OfflineCoinsPerHour = {10};
    e.OfflineCapHours = 2;
    e.DailyRewards = {5, 6, 7, 8, 9, 10, 11};
    e.SkinPrices = {0, 20, 0};
    e.MilestoneLevels = {2};
    e.MilestoneSkins = {2};
    s.SkinNames = {"Plain", "Blue", "Gold"};
    s.RewardMin = s.RewardMax = 10;
    s.Pars = {{4, 100}, {-1, -1}, {0, 50}};  // three stars, one star (no par), three stars
    s.LevelsPerDay = 1;
    return s;
}

TEST(Career, AFixtureCareerBuysTheCheapestUsefulThingWhenItCan) {
    CareerSetup s = fixture();
    EXPECT_FALSE(s.Economy.Check(3)) << s.Economy.Check(3).Message;
    CareerResult r = SimulateCareer(s);
    ASSERT_EQ(r.Levels.size(), 3u);
    struct Expected {
        int stars, won, daily, coins;
        std::vector<std::string> bought;
        int offline;
    };
    const Expected expected[] = {
        // 20 for three stars, 5 on day 1: the 20-coin skin is the cheapest thing.
        {3, 20, 5, 5, {"skin 1 for 20"}, 0},
        // The milestone of level 2 gives the third skin; 21 coins buy nothing.
        {1, 10, 6, 21, {"skin 2 gift for 0"}, 0},
        // 48 coins: Offline earnings (30) is all that is left on sale.
        {3, 20, 7, 18, {"offlineEarnings 1 for 30"}, 1},
    };
    for (size_t i = 0; i < 3; ++i) {
        const CareerLevel& l = r.Levels[i];
        SCOPED_TRACE("level " + std::to_string(l.Level));
        EXPECT_EQ(l.Level, int(i) + 1);
        EXPECT_EQ(l.Stars, expected[i].stars);
        EXPECT_EQ(l.CoinsWon, expected[i].won);
        EXPECT_EQ(l.CoinsDaily, expected[i].daily);
        EXPECT_EQ(l.Coins, expected[i].coins);
        EXPECT_EQ(purchases(l), expected[i].bought);
        EXPECT_EQ(l.OfflineEarnings, expected[i].offline);
        EXPECT_EQ(l.Power, 0);
    }
    EXPECT_EQ(r.FirstPurchaseLevel, 1);
    EXPECT_EQ(r.LongestGapLevels, 1);  // the gift of level 2 is not a purchase
    EXPECT_EQ(r.AllSkinsLevel, 2);
    EXPECT_EQ(r.TopUpgradesLevel, std::nullopt);  // Power waits for ten wins
}

TEST(Career, TheTimeAwayPaysAtTheOfflineRateUpToTheCap) {
    CareerSetup s = fixture();
    s.Economy.SkinPrices = {0, 1000, 0};  // nothing but Offline earnings is bought
    s.Pars.assign(4, {4, 100});
    s.LevelsPerDay = 2;
    CareerResult r = SimulateCareer(s);
    ASSERT_EQ(r.Levels.size(), 4u);
    EXPECT_EQ(r.Levels[1].CoinsDaily, 5);  // day 1: Offline earnings not bought yet
    EXPECT_EQ(r.Levels[1].OfflineEarnings, 1);
    EXPECT_EQ(r.Levels[3].CoinsDaily, 6 + 10 * 2);  // day 2: a whole day away earns the cap's two hours
    EXPECT_EQ(r.LongestGapLevels, 2);               // levels 3 and 4 find nothing they can buy
}

TEST(Career, PowerIsBoughtOnlyAsTheWinsUnlockIt) {
    CareerSetup s = fixture();
    s.Economy.PowerPrices = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    s.Pars.assign(25, {4, 100});
    CareerResult r = SimulateCareer(s);
    for (const CareerLevel& l : r.Levels) EXPECT_EQ(l.Power, l.Level / 10) << "level " << l.Level;
}

TEST(Career, TheSameSetupPlaysTheSameCareer) {
    CareerSetup s = fixture();
    s.RewardMin = 10;
    s.RewardMax = 30;
    s.Pars.assign(40, {4, 100});
    s.Seed = 7;
    auto coins = [](const CareerResult& r) {
        std::vector<int> v;
        for (const CareerLevel& l : r.Levels) v.push_back(l.CoinsWon);
        return v;
    };
    CareerResult a = SimulateCareer(s), b = SimulateCareer(s);
    ASSERT_EQ(a.Levels.size(), b.Levels.size());
    for (size_t i = 0; i < a.Levels.size(); ++i) {
        EXPECT_EQ(a.Levels[i].Coins, b.Levels[i].Coins);
        EXPECT_EQ(purchases(a.Levels[i]), purchases(b.Levels[i]));
    }
    EXPECT_EQ(coins(a), coins(b));
    s.Seed = 8;
    EXPECT_NE(coins(SimulateCareer(s)), coins(a));  // the draws come from the seed
}

}  // namespace
