/*
 * Checks the coin, level, star, skin and setting accessors of GamePrefs against the entries they
 * leave in the preference store. Most tests make a FreshStore first, then mix three routes to the
 * same data: GamePrefs itself, xPrefs, which writes a check beside the value, and s.Store, which
 * writes the bare value. A bare write therefore plays the part of an edit by hand, and the getters
 * must turn it down. The restart test uses a real SqlitePrefStore instead, opened twice on one
 * folder. OnCoinsRefresgEvent is shared by all tests, so every listener added has to be removed
 * before the objects it captures go away.
 */
#include "prefs/GamePrefs.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/Log.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/xPrefs.h"
#include "tests/engine/platform/TempDir.h"
#include "tests/prefs/PrefsTestSupport.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// Records the coin events raised while it lives.
struct CoinEvents {
    std::vector<int> Counts;
    EventList<int>::Handle handle;
    // The listener captures this, so the object has to stay where it was built: a copy would leave
    // the event filling the first object's Counts, and both destructors would remove the same
    // handle.
    CoinEvents() {
        handle = GamePrefs::OnCoinsRefresgEvent.Add([this](int c) { Counts.push_back(c); });
    }
    // Without this the event would outlive the object and the next coin change would push into a
    // destroyed vector.
    ~CoinEvents() { GamePrefs::OnCoinsRefresgEvent.Remove(handle); }
};

TEST(GamePrefs, FreshInstallDefaults) {
    FreshStore s;
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 0);
    EXPECT_EQ(GamePrefs::GetCoins(), 0);
    EXPECT_TRUE(GamePrefs::GetSound());
    EXPECT_TRUE(GamePrefs::GetVibrate());
    EXPECT_FALSE(GamePrefs::IsFirstPersonCamera());
    EXPECT_FALSE(GamePrefs::IsSkinBayed(0));
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 0);
    EXPECT_EQ(GamePrefs::GetBestScore(), 0);
    EXPECT_TRUE(s.Store.Keys().empty()) << "reading writes nothing";
}

TEST(GamePrefs, CoinChangesRaiseTheEventAndSave) {
    // The returned value and the balance left behind are listed apart because a refused decrease
    // returns the sum it worked out but stores nothing: 100 - 105 returns -5, while 100 stays and
    // no event is raised.
    struct Case {
        const char* name;
        int owned;
        std::function<int()> change;
        int result, stored;
        std::vector<int> events;
        int warnings;
    };
    // Only a decrease is refused for going below zero; an increase by -15 from 10 does store -5.
    // At the limits, 10 - INT_MIN lies above INT_MAX and is stored as INT_MAX, while -10 - INT_MAX
    // lies below INT_MIN, so INT_MIN is returned, the decrease is refused and -10 stays.
    const Case cases[] = {
        {"increase", 100, [] { return GamePrefs::IncreaseCoins(25); }, 125, 125, {125}, 0},
        {"decrease", 100, [] { return GamePrefs::DecreaseCoins(30); }, 70, 70, {70}, 0},
        {"decrease by all owned", 100, [] { return GamePrefs::DecreaseCoins(100); }, 0, 0, {0}, 0},
        {"decrease by more than owned", 100, [] { return GamePrefs::DecreaseCoins(105); }, -5, 100, {}, 1},
        {"increase by a negative amount", 10, [] { return GamePrefs::IncreaseCoins(-15); }, -5, -5, {-5}, 0},
        // Sums past the int range stop at its limit instead of wrapping round.
        {"increase past the largest count",
         INT_MAX - 10,
         [] { return GamePrefs::IncreaseCoins(25); },
         INT_MAX,
         INT_MAX,
         {INT_MAX},
         0},
        {"decrease by the most negative amount",
         10,
         [] { return GamePrefs::DecreaseCoins(INT_MIN); },
         INT_MAX,
         INT_MAX,
         {INT_MAX},
         0},
        {"decrease far below the smallest count",
         -10,
         [] { return GamePrefs::DecreaseCoins(INT_MAX); },
         INT_MIN,
         -10,
         {},
         0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore s;
        // Written through xPrefs so that the check matches; a bare store write would read back as
        // 0 coins.
        xPrefs::SetInt("coins", c.owned);
        // Subscribed after the starting balance is in place, so Counts holds just what the change
        // raises.
        CoinEvents events;
        LogCapture log;
        // Taken after the setup, so the difference below belongs to the change alone, a refused
        // one included.
        int saves = s.Store.SaveCount();
        EXPECT_EQ(c.change(), c.result);
        EXPECT_EQ(GamePrefs::GetCoins(), c.stored);
        EXPECT_EQ(events.Counts, c.events);
        EXPECT_EQ(s.Store.SaveCount(), saves + 1) << "saved in every case";
        // The text searched for names the value -5, so the refusal that ends at INT_MIN counts 0
        // here whatever it logs.
        EXPECT_EQ(log.Count(LogLevel::Warning, "Decrease fail, new value is -5"), c.warnings);
    }
}

TEST(GamePrefs, CheckEnoughCoinsAtTheEdge) {
    FreshStore s;
    GamePrefs::IncreaseCoins(40);
    EXPECT_TRUE(GamePrefs::CheckEnoughCoins(40));
    EXPECT_FALSE(GamePrefs::CheckEnoughCoins(41));
    GamePrefs::DecreaseCoins(40);
    // A decrease could not bring the balance below zero, so a negative increase takes it from 0 to
    // -10.
    GamePrefs::IncreaseCoins(-10);
    // In 32 bits -10 - INT_MAX would wrap to 2147483639, a positive remainder.
    EXPECT_FALSE(GamePrefs::CheckEnoughCoins(INT_MAX)) << "-10 - INT_MAX must not wrap round to plenty";
    EXPECT_TRUE(GamePrefs::CheckEnoughCoins(INT_MIN));
}

TEST(GamePrefs, UpgradeCountersStopAtTheLargestCount) {
    FreshStore s;
    GamePrefs::SetCurentPowerUpgrade(INT_MAX);
    GamePrefs::IncresePowerUpgrade();
    EXPECT_EQ(GamePrefs::GetCurentPowerUpgrade(), INT_MAX);
    xPrefs::SetInt("PlayerOfflineEarnings", INT_MAX);
    GamePrefs::IncreseOfflineEarnings();
    EXPECT_EQ(GamePrefs::GetOfflineEarnings(), INT_MAX);
}

TEST(GamePrefs, TamperedCoinsRestartFromZero) {
    FreshStore s;
    GamePrefs::IncreaseCoins(100);
    s.Store.SetInt("coins", 100000);
    // The bare write replaced the value but left the check made for 100, so the balance counts as
    // 0. The increase then starts from 0, not from 100 or 100000, and its own write brings value
    // and check back together.
    EXPECT_EQ(GamePrefs::GetCoins(), 0);
    EXPECT_EQ(GamePrefs::IncreaseCoins(5), 5);
    EXPECT_EQ(GamePrefs::GetCoins(), 5);
}

TEST(GamePrefs, ListenersComeAndGo) {
    FreshStore s;
    std::vector<int> a, b;
    auto ha = GamePrefs::OnCoinsRefresgEvent.Add([&](int c) { a.push_back(c); });
    // This listener runs on the first two raises, so the second one removes a handle that is
    // already gone, and that must do no harm. The count of 1 still reaches the first listener.
    auto hb = GamePrefs::OnCoinsRefresgEvent.Add([&](int c) {
        b.push_back(c);
        GamePrefs::OnCoinsRefresgEvent.Remove(ha);  // takes effect from the next raise
    });
    GamePrefs::IncreaseCoins(1);
    GamePrefs::IncreaseCoins(1);
    GamePrefs::OnCoinsRefresgEvent.Remove(hb);
    GamePrefs::IncreaseCoins(1);
    EXPECT_EQ(a, (std::vector<int>{1}));
    EXPECT_EQ(b, (std::vector<int>{1, 2}));
}

TEST(GamePrefs, FailedSettingChecksReadAsOff) {
    struct Setting {
        const char* key;
        bool (*get)();
    };
    // A setting has three outcomes: absent reads as on, checked reads as its value, and present
    // without a valid check reads as off, even when the bare value is 1.
    for (auto [key, get] : {Setting{"Sound", GamePrefs::GetSound}, Setting{"Music", GamePrefs::GetMusic},
                            Setting{"Vibrate", GamePrefs::GetVibrate}}) {
        SCOPED_TRACE(key);
        FreshStore s;
        EXPECT_TRUE(get()) << "never set reads as on";
        s.Store.SetInt(key, 1);  // exists, but not written through the check layer
        EXPECT_FALSE(get());
    }
    FreshStore s;
    s.Store.SetInt("sound", 0);  // the lower-case key is not the setting
    EXPECT_TRUE(GamePrefs::GetSound());
}

TEST(GamePrefs, ItemsLiveUnderTheirKeys) {
    FreshStore s;
    LogCapture log;
    GamePrefs::SetCurrentLevel(3);
    GamePrefs::SetBestScore(77);
    GamePrefs::SetSound(false);
    GamePrefs::SetMusic(false);
    GamePrefs::SetVibrate(false);
    GamePrefs::SetCurentPowerUpgrade(2);
    GamePrefs::IncresePowerUpgrade();
    GamePrefs::IncreseOfflineEarnings();
    GamePrefs::IncreseOfflineEarnings();
    GamePrefs::BaySkin(3);
    GamePrefs::BaySkin(-1);
    GamePrefs::SetCurentSkin(4);
    GamePrefs::SetLvlGetedSkin(9);
    GamePrefs::SetCameraToFirstPerson(true);
    EXPECT_EQ(log.Count(LogLevel::Info, "setedLevel3"), 1);
    struct Expect {
        const char* key;
        int value;
    };
    // The best score is read by its key on purpose: GetBestScore would recompute it from the
    // stars, of which there are none here, and write over the 77. PlayerPower is 3 from the 2 set
    // plus one increase.
    for (auto [key, value] : {Expect{"current_level", 3}, Expect{"best_score", 77}, Expect{"Sound", 0},
                              Expect{"Music", 0}, Expect{"Vibrate", 0}, Expect{"PlayerPower", 3},
                              Expect{"PlayerOfflineEarnings", 2}, Expect{"BayedSkin3", 1}, Expect{"BayedSkin-1", 1},
                              Expect{"CurentCharacterSkin", 4}, Expect{"LvlGetedSkin", 9}, Expect{"CurentCamera", 1}}) {
        // The fallback -100 matches no expected value, so a missing or unchecked entry cannot
        // pass.
        EXPECT_EQ(xPrefs::GetInt(key, -100), value) << key;
        EXPECT_TRUE(s.Store.HasKey(std::string(key) + "_encryption_check")) << key;
        EXPECT_TRUE(s.Store.HasKey(std::string(key) + "_used_key")) << key;
    }
    // Twelve items, each with its value, its _encryption_check and its _used_key.
    EXPECT_EQ(s.Store.Keys().size(), 36u) << "three entries per item, nothing else";
    EXPECT_TRUE(GamePrefs::IsSkinBayed(3));
    EXPECT_FALSE(GamePrefs::IsSkinBayed(2));
    EXPECT_EQ(s.Store.SaveCount(), 0) << "only coin changes save";
}

TEST(GamePrefs, PlayerDataSurvivesARestart) {
    TempDir dir;
    {
        // The inner block ends this store before the same file is opened again, which is what
        // makes the second open a restart.
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        GamePrefs::IncreaseCoins(130);
        GamePrefs::SetCurrentLevel(5);
        GamePrefs::BaySkin(2);
        GamePrefs::SetVibrate(false);
        GamePrefs::SetCurentSkin(2);
        // No Save after the last writes: the clean exit commits them.
    }
    engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
    engine::ScopedCurrent<engine::PrefStore> scope(&store);
    EXPECT_EQ(GamePrefs::GetCoins(), 130);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 5);
    EXPECT_TRUE(GamePrefs::IsSkinBayed(2));
    EXPECT_FALSE(GamePrefs::GetVibrate());
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 2);
}

}  // namespace

namespace {

TEST(GamePrefs, StarsAndTheirTotal) {
    FreshStore s;
    GamePrefs::SetStars(0, 3);
    GamePrefs::SetStars(7, 2);
    GamePrefs::SetStars(12, 9);  // kept within 0 to 3
    EXPECT_EQ(GamePrefs::GetStars(12), 3);
    EXPECT_EQ(GamePrefs::GetStars(5), 0) << "a level never won";
    EXPECT_EQ(xPrefs::GetInt("Stars7"), 2) << "under Stars<N>";
    // 3 + 2 + 3, the last being the 9 that was cut down to 3.
    EXPECT_EQ(GamePrefs::TotalStars(), 8);
    GamePrefs::SetBestScore(99);
    // This has to come before the look at best_score below, since it is the getter that replaces
    // the stored 99.
    EXPECT_EQ(GamePrefs::GetBestScore(), 8) << "the total is recomputed from the levels' stars";
    EXPECT_EQ(xPrefs::GetInt("best_score"), 8) << "and stored again";
}

TEST(GamePrefs, TamperedStarsReadAsNone) {
    FreshStore s;
    GamePrefs::SetStars(3, 1);
    s.Store.SetInt("Stars3", 3);  // edited by hand: the check no longer matches
    EXPECT_EQ(GamePrefs::GetStars(3), 0);
    EXPECT_EQ(GamePrefs::GetBestScore(), 0);
    // A star count written with a good check but out of range (only by editing) is none as well.
    xPrefs::SetInt("Stars4", 7);
    // Reading does not cut 7 down to 3 as SetStars does with 9; it drops the value.
    EXPECT_EQ(GamePrefs::GetStars(4), 0);
}

TEST(GamePrefs, StarsKeysAreWrittenAsTheGameWritesThem) {
    struct Case {
        const char* key;
        int level;
    };
    // Here -1 means the key names no level. A leading zero, a sign or a missing number is turned
    // down, and so are the two companion entries, which would otherwise pass for level 3.
    for (auto c : {Case{"Stars0", 0}, Case{"Stars12", 12}, Case{"Stars", -1}, Case{"Stars03", -1},
                   Case{"Stars-1", -1}, Case{"Stars3_used_key", -1}, Case{"Stars3_encryption_check", -1},
                   Case{"stars3", -1}, Case{"Stars+3", -1}})
        EXPECT_EQ(GamePrefs::StarsKeyLevel(c.key), c.level) << c.key;
}

TEST(GamePrefs, ProgressItemsLiveUnderTheirKeys) {
    FreshStore s;
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), 0);
    GamePrefs::SetFurthestLevel(14);
    GamePrefs::SetLastSeenUtc(4102444800LL);  // 2100: past the 32-bit seconds
    GamePrefs::SetDailyDay(20823);
    GamePrefs::SetDailyStreak(6);
    EXPECT_EQ(GamePrefs::GetFurthestLevel(), 14);
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), 4102444800LL);
    EXPECT_EQ(GamePrefs::GetDailyDay(), 20823);
    EXPECT_EQ(GamePrefs::GetDailyStreak(), 6);
    EXPECT_EQ(xPrefs::GetInt("FurthestLevel"), 14);
    // Kept as decimal text, because 4102444800 is above INT_MAX (2147483647) and would not fit an
    // int entry.
    EXPECT_EQ(xPrefs::GetString("LastSeenUtc"), "4102444800");
    EXPECT_EQ(xPrefs::GetInt("DailyDay"), 20823);
    EXPECT_EQ(xPrefs::GetInt("DailyStreak"), 6);
    s.Store.SetString("LastSeenUtc", "4102444801");
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), 0) << "a tampered time reads as never seen";
    for (auto key : {"FurthestLevel", "LastSeenUtc", "DailyDay", "DailyStreak"}) {
        bool listed = false;
        for (auto& i : GamePrefs::Items()) listed = listed || i.Key == key;
        EXPECT_TRUE(listed) << key;
    }
    // The lower-case sound is a different key from the Sound that SetSound writes, and must not be
    // listed beside it.
    for (auto& i : GamePrefs::Items())
        for (auto unused : {"sound", "sculpt_", "ioptalevel"}) EXPECT_NE(i.Key, unused);
}

}  // namespace
