// Buying and choosing skins against the guarded store.
#include "flow/PlayerSkins.h"

#include <gtest/gtest.h>

#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/SqlitePrefStore.h"
#include <sstream>

#include "prefs/GamePrefs.h"
#include "prefs/PrefsCommand.h"
#include "tests/engine/platform/TempDir.h"
#include "tests/prefs/PrefsTestSupport.h"

namespace {

using Outcome = PlayerSkins::Outcome;

TEST(PlayerSkins, CatalogueStartsFreeAndRisesFrom50To1000) {
    const auto& all = PlayerSkins::All();
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(all[0].Price, 0);
    EXPECT_EQ(all[1].Price, 50);
    EXPECT_EQ(all.back().Price, 1000);
    // Starts at 2 because the first two prices are fixed above. With 0 and 50 in front, the whole
    // list is strictly rising.
    for (size_t i = 2; i < all.size(); ++i) EXPECT_GT(all[i].Price, all[i - 1].Price) << all[i].Name;
    for (size_t i = 1; i < all.size(); ++i) EXPECT_NE(all[i].Accessory, 0) << all[i].Name << " wears something";
}

TEST(PlayerSkins, BuyingWithEnoughAndTooFewCoins) {
    struct Case {
        int coins;
        int skin;
        Outcome outcome;
        int coinsAfter;
        int worn;
    };
    // Taken from the catalogue, so the cases around the exact price stay valid when prices change.
    const int price3 = PlayerSkins::All()[3].Price;
    const Case cases[] = {
        {500, 3, Outcome::Bought, 500 - price3, 3},
        {price3, 3, Outcome::Bought, 0, 3},  // exactly enough
        {price3 - 1, 3, Outcome::TooFewCoins, price3 - 1, 0},
        {0, 1, Outcome::TooFewCoins, 0, 0},
        {100, 0, Outcome::Chosen, 100, 0},  // the default is owned
        {100, -1, Outcome::Unknown, 100, 0},
        {100, PlayerSkins::Count(), Outcome::Unknown, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " coins, skin " << c.skin);
        // A new store for each case keeps coins and purchases from leaking into the next one.
        FreshStore s;
        GamePrefs::IncreaseCoins(c.coins);
        std::vector<int> events;
        // Subscribed after the coins are granted, so that grant is not recorded. The handler
        // captures a local vector and has to be removed before the vector goes out of scope.
        auto h = GamePrefs::OnCoinsRefresgEvent.Add([&](int n) { events.push_back(n); });
        EXPECT_EQ(PlayerSkins::Select(c.skin), c.outcome);
        GamePrefs::OnCoinsRefresgEvent.Remove(h);
        EXPECT_EQ(GamePrefs::GetCoins(), c.coinsAfter);
        EXPECT_EQ(PlayerSkins::Worn(), c.worn);
        bool bought = c.outcome == Outcome::Bought;
        // The purchase flag is set by buying alone. Skin 0 is chosen successfully and still reads
        // false here, since the default is owned without a flag.
        EXPECT_EQ(GamePrefs::IsSkinBayed(c.skin), bought);
        // A purchase announces the reduced balance once. With one coin too few, nothing is
        // announced and the balance stays at price3 - 1.
        EXPECT_EQ(events, bought ? std::vector<int>{c.coinsAfter} : std::vector<int>{});
    }
}

TEST(PlayerSkins, AnOwnedSkinIsChosenWithoutPayingAgain) {
    FreshStore s;
    GamePrefs::IncreaseCoins(1000);
    EXPECT_EQ(PlayerSkins::Select(2), Outcome::Bought);
    EXPECT_EQ(PlayerSkins::Select(4), Outcome::Bought);
    // Read after both purchases, so any later charge for switching back to skin 2 or to the
    // default would show.
    int coins = GamePrefs::GetCoins();
    EXPECT_EQ(PlayerSkins::Select(2), Outcome::Chosen);
    EXPECT_EQ(PlayerSkins::Worn(), 2);
    EXPECT_EQ(PlayerSkins::Select(0), Outcome::Chosen);
    EXPECT_EQ(PlayerSkins::Worn(), 0);
    EXPECT_EQ(GamePrefs::GetCoins(), coins);
}

TEST(PlayerSkins, ATamperedPurchaseReadsAsNotBought) {
    FreshStore s;
    GamePrefs::IncreaseCoins(500);
    // A real purchase comes first, so the later 0 from Worn is a fall back from skin 3 and not
    // just the initial state.
    ASSERT_EQ(PlayerSkins::Select(3), Outcome::Bought);
    ASSERT_EQ(PlayerSkins::Worn(), 3);
    // Written without the guard, as a hand edit of the file would.
    s.Store.SetInt("BayedSkin5", 1);
    s.Store.SetInt("CurentCharacterSkin", 5);
    EXPECT_FALSE(PlayerSkins::Owned(5));
    EXPECT_EQ(PlayerSkins::Worn(), 0) << "the chosen entry fails its check too";
    // Now the chosen entry passes its own check, which leaves the ownership of skin 5 as the one
    // reason to fall back to 0.
    GamePrefs::SetCurentSkin(5);  // a guarded choice of a skin whose purchase is forged
    EXPECT_EQ(PlayerSkins::Worn(), 0);
    s.Store.SetInt("BayedSkin3", 0);
    EXPECT_FALSE(PlayerSkins::Owned(3)) << "an edited purchase flag fails its check";
}

TEST(PlayerSkins, TheWornSkinSurvivesARestart) {
    TempDir dir;
    {
        // The inner block ends the first run: the scope is released before the store it points to,
        // and the second store then has to read everything from the file.
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        GamePrefs::IncreaseCoins(400);
        ASSERT_EQ(PlayerSkins::Select(4), Outcome::Bought);
    }
    engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
    engine::ScopedCurrent<engine::PrefStore> scope(&store);
    EXPECT_EQ(PlayerSkins::Worn(), 4);
    EXPECT_EQ(GamePrefs::GetCoins(), 400 - PlayerSkins::All()[4].Price);
}

TEST(PlayerSkins, TheSkinSetWithThePrefsToolIsWornOnTheNextRun) {
    TempDir dir;
    // The arguments are taken by value because the data directory is inserted in front of them. A
    // non-zero exit code fails the test with the tool's error text.
    auto prefs = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dir.Path.string()});
        std::ostringstream out, err;
        EXPECT_EQ(RunPrefsCommand(args, out, err), 0) << err.str();
        return out.str();
    };
    prefs({"set", "CurentCharacterSkin", "3"});
    // The store is opened and closed within each call. This stands for a separate run of the game
    // and leaves no open store behind when the tool writes next.
    auto worn = [&] {
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        return PlayerSkins::Worn();
    };
    EXPECT_EQ(worn(), 0) << "chosen but not bought";
    // Only the purchase is added. The choice of skin 3 was stored earlier and takes effect as soon
    // as the skin counts as owned.
    prefs({"set", "BayedSkin3", "1"});
    EXPECT_EQ(worn(), 3);
    EXPECT_EQ(prefs({"get", "CurentCharacterSkin"}), "3\n");
}

}  // namespace
