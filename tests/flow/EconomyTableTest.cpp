// The economy's numbers: the functions the shop, the panels and the career
// simulation share, over their edges and caps, and the loader refusing a table
// that makes no sense, naming the field.
#include <string>

#include "engine/content/ContentLoader.h"
#include "flow/EconomyTable.h"
#include "flow/PlayerSkins.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {

// Small, easy numbers: every figure below can be checked by hand.
EconomyNumbers fixture() {
    EconomyNumbers e;
    e.PowerPrices = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    e.OfflinePrices = {5, 15, 25};
    e.OfflineCoinsPerHour = {6, 12, 30};
    e.OfflineCapHours = 4;
    e.DailyRewards = {1, 2, 3, 4, 5, 6, 70};
    // Check wants one price per skin, so the list is sized from the skins themselves. This has to
    // come before the writes by index below, which need at least six skins.
    e.SkinPrices.assign(size_t(PlayerSkins::Count()), 100);
    e.SkinPrices[0] = 0;
    e.MilestoneLevels = {10, 25};
    e.MilestoneSkins = {3, 5};
    // A milestone skin has to carry price 0: a table that gives a skin away and also prices it is
    // refused.
    e.SkinPrices[3] = e.SkinPrices[5] = 0;
    return e;
}

// The cap comes from the wins alone and the price from the power alone, and a raise needs both: a
// price, and a power below the cap. So power 0 with 9 wins still shows the price 10 but cannot be
// raised, while power 3 with 55 wins has cap 5 and pays the fourth price, 40.
TEST(EconomyTable, PowerPricesAndCaps) {
    const EconomyNumbers e = fixture();
    struct Case {
        int power, levelsWon;
        int cap, nextPrice;
        bool canRaise;
    };
    const Case cases[] = {
        {0, 0, 0, 10, false},      // nothing on sale before ten wins
        {0, 9, 0, 10, false},
        {0, 10, 1, 10, true},
        {1, 10, 1, 20, false},     // the cap of one per ten wins
        {1, 29, 2, 20, true},
        {9, 100, 10, 100, true},
        {10, 100, 10, -1, false},  // the top: no price, no raise
        {10, 250, 10, -1, false},  // wins beyond a hundred never lift the cap past ten
        {3, 55, 5, 40, true},
        {-1, 50, 5, -1, false},    // nonsense from a damaged store buys nothing
        {0, -5, 0, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.PowerCap(c.levelsWon), c.cap) << c.levelsWon << " wins";
        EXPECT_EQ(e.NextPowerPrice(c.power), c.nextPrice) << "power " << c.power;
        EXPECT_EQ(e.CanRaisePower(c.power, c.levelsWon), c.canRaise) << "power " << c.power << ", " << c.levelsWon;
    }
}

TEST(EconomyTable, OfflineEarnings) {
    const EconomyNumbers e = fixture();
    // The price is looked up by the level already owned: level 0 pays the first entry, level 2 the
    // third, and at level 3 the list has ended, which reads as -1.
    EXPECT_EQ(e.NextOfflinePrice(0), 5);
    EXPECT_EQ(e.NextOfflinePrice(2), 25);
    EXPECT_EQ(e.NextOfflinePrice(3), -1);
    struct Case {
        int level;
        // Seconds, in 64 bits. The row of 1000 days is 86,400,000 seconds; times the rate of 30
        // that is 2,592,000,000, more than a 32-bit int holds, so the row also guards the order of
        // clamping and multiplying.
        int64_t away;
        int coins;
    };
    const Case cases[] = {
        {0, 3600, 0},           // level 0 earns nothing
        {1, 3600, 6},
        {1, 1799, 2},           // 2.998 coins: whole coins, rounded down
        {2, 5400, 18},
        {3, 4 * 3600, 120},     // exactly the cap
        {3, 4 * 3600 + 1, 120}, // past the cap earns no more
        {3, 1000 * 24 * 3600, 120},
        {3, -3600, 0},          // the clock went backwards
        {9, 3600, 30},          // a level past the table reads as the top rate
        {-2, 3600, 0},
    };
    // Coins are the hourly rate times the seconds away, cut at the cap, divided by 3600: level 2
    // for 5400 seconds is 12 * 5400 / 3600 = 18.
    for (const Case& c : cases) EXPECT_EQ(e.OfflineCoins(c.level, c.away), c.coins) << c.level << " for " << c.away;
    // Rates count levels from 1, unlike the prices above: level 3 is the third rate.
    EXPECT_EQ(e.OfflineRate(3), 30);
}

TEST(EconomyTable, DailyRewardsAndMilestones) {
    const EconomyNumbers e = fixture();
    // Days count from 1 and wrap after seven: day 8 pays the first reward again, day 14 the
    // seventh. Anything below day 1 pays nothing.
    const std::pair<int, int> daily[] = {{0, 0}, {-3, 0}, {1, 1}, {6, 6}, {7, 70}, {8, 1}, {14, 70}};
    for (auto [day, coins] : daily) EXPECT_EQ(e.DailyReward(day), coins) << "day " << day;

    // The result is the index of the last milestone whose level has been won, not the level
    // itself; -1 means none yet.
    const std::pair<int, int> reached[] = {{0, -1}, {9, -1}, {10, 0}, {24, 0}, {25, 1}, {1000, 1}};
    for (auto [won, milestone] : reached) EXPECT_EQ(e.MilestoneReached(won), milestone) << won << " wins";

    // A price of 0 means free and -1 means not for sale. Skins 0 and 3 both store 0, so it is the
    // milestone list that makes the difference.
    EXPECT_EQ(e.SkinPrice(0), 0);
    EXPECT_EQ(e.SkinPrice(1), 100);
    EXPECT_EQ(e.SkinPrice(3), -1);  // given at level 10, not sold
    EXPECT_EQ(e.MilestoneOfSkin(5), 1);
    // Count is one past the last skin, the first index that must be refused.
    EXPECT_EQ(e.SkinPrice(PlayerSkins::Count()), -1);
    EXPECT_EQ(e.SkinPrice(-1), -1);
}

TEST(EconomyTable, BuiltInNumbersAndTheFixturePassTheirCheck) {
    // Check gives back something that tests true when it found a fault, so false is a pass. The
    // fixture is checked too, so that the figures above rest on a table the loader would accept.
    EXPECT_FALSE(EconomyNumbers{}.Check(PlayerSkins::Count())) << EconomyNumbers{}.Check(PlayerSkins::Count()).Message;
    EXPECT_FALSE(fixture().Check(PlayerSkins::Count()));
}

class EconomyTableContent : public testsupport::SceneFixture {
protected:
    // Loads a scene of one object from text and returns the error, or an empty string on success.
    // The fields are spliced in right after the type, so a non-empty argument must begin with a
    // comma.
    std::string Load(const std::string& fields) {
        ContentLoader loader(*scene, ContentLoader::DefaultContentRoot());
        auto r = loader.LoadSceneText(R"({"objects":[{"id":"economy","components":[{"type":"EconomyTable")" +
                                          fields + "}]}]}",
                                      "economy.json");
        return r ? "" : r.Error();
    }
};

TEST_F(EconomyTableContent, TheMainSceneTableLoadsAndIsTheCurrentOne) {
    ASSERT_EQ(Load(""), "");
    EconomyTable* t = scene->FindById("economy")->GetComponent<EconomyTable>();
    ASSERT_TRUE(t);
    // Compared by address: the current table is the loaded component itself and not a copy of its
    // numbers.
    EXPECT_EQ(&EconomyTable::Current(), static_cast<const EconomyNumbers*>(t));
}

TEST_F(EconomyTableContent, ABadValueIsRefusedNamingFileAndField) {
    struct Case {
        const char* fields;
        // The field the message must blame, which need not be one the row writes: fields left out
        // keep their built-in values, so giving skin 3 at a milestone is reported against
        // SkinPrices.
        const char* field;
        const char* says;
    };
    // Skin 99 lies within 1 .. 1000 and fails only because no such skin exists, while skin 0
    // already fails the range. The two rows reach different checks.
    const Case cases[] = {
        {R"(,"PowerPrices":[1,2,3])", "PowerPrices", "expected 10 prices"},
        {R"(,"PowerPrices":[1,2,3,4,5,6,7,8,9,10,11])", "PowerPrices", "got 11"},
        {R"(,"PowerPrices":[10,20,30,40,50,45,70,80,90,100])", "PowerPrices", "level 6 (45) is below level 5 (50)"},
        {R"(,"PowerPrices":[0,20,30,40,50,60,70,80,90,100])", "PowerPrices", "outside 1 .. 1e+06"},
        {R"(,"OfflinePrices":[],"OfflineCoinsPerHour":[])", "OfflinePrices", "expected 1 to 20"},
        {R"(,"OfflinePrices":[5,15],"OfflineCoinsPerHour":[6,12,30])", "OfflineCoinsPerHour", "one rate per"},
        {R"(,"OfflinePrices":[5,15],"OfflineCoinsPerHour":[6,3])", "OfflineCoinsPerHour", "may not fall"},
        {R"(,"OfflineCapHours":0)", "OfflineCapHours", "outside 1 .. 168"},
        {R"(,"OfflineCapHours":1000)", "OfflineCapHours", "outside 1 .. 168"},
        {R"(,"DailyRewards":[1,2,3,4,5,6])", "DailyRewards", "expected 7 rewards"},
        {R"(,"DailyRewards":[1,2,3,4,5,6,-7])", "DailyRewards", "outside 0 .. 1e+06"},
        {R"(,"SkinPrices":[0,5])", "SkinPrices", "one price per skin"},
        {R"(,"MilestoneLevels":[10,20],"MilestoneSkins":[3])", "MilestoneSkins", "one skin per milestone"},
        {R"(,"MilestoneLevels":[20,10],"MilestoneSkins":[3,4])", "MilestoneLevels", "must come after"},
        {R"(,"MilestoneLevels":[10,20],"MilestoneSkins":[3,3])", "MilestoneSkins", "two milestones"},
        {R"(,"MilestoneLevels":[10],"MilestoneSkins":[99])", "MilestoneSkins", "does not exist"},
        {R"(,"MilestoneLevels":[10],"MilestoneSkins":[0])", "MilestoneSkins", "outside 1 .. 1000"},
        {R"(,"MilestoneLevels":[10],"MilestoneSkins":[3])", "SkinPrices", "not sold"},
        {R"(,"PowerPrices":"cheap")", "PowerPrices", "list of integers"},
    };
    for (const Case& c : cases) {
        std::string error = Load(c.fields);
        SCOPED_TRACE(c.fields);
        EXPECT_NE(error.find("economy.json"), std::string::npos) << error;
        // The quotes make the whole name match, so a longer name that merely starts the same does
        // not pass.
        EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
