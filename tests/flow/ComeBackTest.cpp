// Coming back to the game: the time away and what Offline earnings pay for it,
// the daily reward's streak over the local calendar (missed days, time zones,
// summer time), the milestone skins, and stored values that fail their check.
// The calendar is a fixed clock moved by hand, or the system's with TZ set.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/WallClock.h"
#include "flow/ComeBack.h"
#include "flow/EconomyTable.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

constexpr int64_t kHour = 3600, kDay = 86400;
// 2027-01-05 12:00 UTC.
const int64_t kNoon = DaysFromCivil(2027, 1, 5) * kDay + 12 * kHour;

class ComeBackTest : public flowtest::FlowFixture {
protected:
    ComeBackTest() { ComeBack::Reset(); }
    ~ComeBackTest() override { ComeBack::Reset(); }

    // The built-in economy: Offline earnings level 2 makes 8 coins an hour for at most 8 hours.
    const EconomyNumbers& Economy() const { return EconomyTable::Current(); }

    FixedWallClock Clock{kNoon, 0};
    ScopedCurrent<WallClock> ClockScope{&Clock};

    // Comes back at `at` (UTC seconds); the coins that brought.
    int ArriveAt(int64_t at) {
        Clock.Start = at;
        const int before = GamePrefs::GetCoins();
        ComeBack::Arrive();
        return GamePrefs::GetCoins() - before;
    }
};

TEST_F(ComeBackTest, AwayTimeIsNeverNegativeAndNothingWithoutALastTime) {
    struct Case {
        int64_t now, lastSeen, away;
    };
    for (const Case& c : {Case{kNoon, 0, 0}, Case{kNoon, kNoon + 50, 0}, Case{kNoon, kNoon, 0},
                          Case{kNoon + 4000, kNoon, 4000}, Case{kNoon, -7, 0}})
        EXPECT_EQ(ComeBack::AwaySeconds(c.now, c.lastSeen), c.away) << c.now - c.lastSeen;
}

// The clock moved forwards past the cap, by less than the shortest absence that
// counts, and backwards; turning it back and forth pays nothing twice.
TEST_F(ComeBackTest, OfflineEarningsFollowTheClockWithinTheCap) {
    GamePrefs::IncreseOfflineEarnings();
    GamePrefs::IncreseOfflineEarnings();
    const int rate = Economy().OfflineRate(2), cap = Economy().OfflineCapHours;
    ASSERT_GT(rate, 0);
    EXPECT_EQ(ArriveAt(kNoon), 0) << "a first start has no time away";
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), kNoon);
    EXPECT_EQ(ArriveAt(kNoon + 3 * kHour), 3 * rate);
    ComeBack::Return r = ComeBack::TakePending();
    EXPECT_EQ(r.AwaySeconds, 3 * kHour);
    EXPECT_EQ(r.OfflineCoins, 3 * rate) << "what the panel shows is what was paid";
    EXPECT_EQ(ArriveAt(kNoon + 3 * kHour + 40 * kHour), cap * rate) << "no more than the cap";
    const int64_t t = kNoon + 43 * kHour;
    EXPECT_EQ(ArriveAt(t + ComeBack::MinAwaySeconds - 1), 0) << "a glance away earns nothing";
    EXPECT_EQ(ArriveAt(t - 5 * kHour), 0) << "the clock went back";
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), t + ComeBack::MinAwaySeconds - 1) << "a last time a little ahead is kept";
    EXPECT_EQ(ArriveAt(t + ComeBack::MinAwaySeconds - 1), 0) << "forward again: nothing twice";
    EXPECT_EQ(ArriveAt(t - 30 * kDay), 0);
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), t - 30 * kDay) << "a clock that was far ahead is not believed";
    EXPECT_EQ(ArriveAt(t - 30 * kDay + kHour), rate);
}

TEST_F(ComeBackTest, TamperedValuesReadAsNone) {
    GamePrefs::IncreseOfflineEarnings();
    ArriveAt(kNoon);
    Store.SetString("LastSeenUtc", std::to_string(kNoon - 100 * kDay));  // the value alone, without its check
    EXPECT_EQ(ArriveAt(kNoon + 5 * kHour), 0) << "no last time: nothing earned";
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), kNoon + 5 * kHour) << "and a sound one is written";

    GamePrefs::SetFurthestLevel(3);
    ASSERT_GT(ComeBack::ClaimDaily(), 0);
    EXPECT_FALSE(
        ComeBack::Daily(Clock.LocalDay(Clock.UtcSeconds()), GamePrefs::GetDailyDay(), GamePrefs::GetDailyStreak())
            .Offered);
    Store.SetInt("DailyStreak", 6);
    Store.SetInt("DailyDay", 1);
    Clock.Start += kDay;
    EXPECT_EQ(ComeBack::Daily(Clock.LocalDay(Clock.UtcSeconds()), GamePrefs::GetDailyDay(), GamePrefs::GetDailyStreak())
                  .StreakDay,
              1)
        << "a tampered streak starts over";
}

TEST_F(ComeBackTest, TheDailyOfferForEachLastClaim) {
    const int64_t today = 20000;
    struct Case {
        int lastDay, lastStreak;
        bool offered;
        int streakDay;
    };
    for (const Case& c : {
             Case{0, 0, true, 1},                                // never claimed
             Case{20000, 3, false, 0},                           // claimed today
             Case{19999, 3, true, 4},                            // yesterday: the streak goes on
             Case{19999, 7, true, 1},                            // after the seventh day the week starts over
             Case{19998, 5, true, 1},                            // a missed day restarts it
             Case{20001, 2, false, 0},                           // a claim ahead: the clock or the zone went back
             Case{20002, 2, false, 0}, Case{20030, 2, true, 1},  // far ahead: a clock that was wrong
             Case{19999, 42, true, 1},                           // a streak that makes no sense starts over
         }) {
        SCOPED_TRACE(testing::Message() << c.lastDay << " / " << c.lastStreak);
        ComeBack::DailyOffer o = ComeBack::Daily(today, c.lastDay, c.lastStreak);
        EXPECT_EQ(o.Offered, c.offered);
        EXPECT_EQ(o.StreakDay, c.streakDay);
    }
}

// A claim is the only way to the coins: once per local day, the reward of the
// streak's day, the week over and over; a missed day starts at day 1 again.
TEST_F(ComeBackTest, TheStreakAcrossDaysAndAMissedDay) {
    GamePrefs::SetFurthestLevel(1);
    std::vector<int> paid;
    int64_t t = kNoon;
    for (int d = 0; d < 9; ++d, t += kDay) {
        ArriveAt(t);
        ComeBack::Return r = ComeBack::TakePending();
        EXPECT_TRUE(r.Daily.Offered) << d;
        EXPECT_EQ(r.DailyCoins, Economy().DailyReward(d % 7 + 1));
        paid.push_back(ComeBack::ClaimDaily());
        EXPECT_EQ(ComeBack::ClaimDaily(), 0) << "once a day";
        ArriveAt(t + 5 * kHour);
        EXPECT_FALSE(ComeBack::TakePending().Daily.Offered) << "later the same day";
    }
    for (int d = 0; d < 9; ++d) EXPECT_EQ(paid[size_t(d)], Economy().DailyReward(d % 7 + 1)) << d;
    EXPECT_EQ(GamePrefs::GetDailyStreak(), 2);
    t += kDay;  // a day missed
    ArriveAt(t);
    EXPECT_EQ(ComeBack::TakePending().Daily.StreakDay, 1);
    EXPECT_EQ(ComeBack::ClaimDaily(), Economy().DailyReward(1));
}

TEST_F(ComeBackTest, NoDailyRewardBeforeTheFirstWinAndNoCalendarWithoutAClock) {
    ArriveAt(kNoon);
    EXPECT_FALSE(ComeBack::HasPending()) << "a player who has won nothing is still learning";
    GamePrefs::SetFurthestLevel(1);
    GamePrefs::IncreseOfflineEarnings();
    {
        ScopedCurrent<WallClock> none(nullptr);
        ComeBack::Arrive();
        ComeBack::MarkSeen();
        EXPECT_EQ(ComeBack::ClaimDaily(), 0);
    }
    EXPECT_FALSE(ComeBack::HasPending());
    EXPECT_EQ(GamePrefs::GetLastSeenUtc(), kNoon) << "nothing written without a clock";
}

// Moving east at 22:00 UTC: a new day where the player now is, and the streak
// goes on. Moving west after a claim: the same or an earlier day, no second
// reward, and the streak goes on the next day there.
TEST_F(ComeBackTest, TheStreakAcrossATimeZoneChange) {
    GamePrefs::SetFurthestLevel(1);
    const int64_t evening = kNoon + 10 * kHour;  // 22:00 UTC
    ArriveAt(evening);
    ASSERT_EQ(ComeBack::ClaimDaily(), Economy().DailyReward(1));
    Clock.OffsetSeconds = 9 * kHour;  // Tokyo: already 07:00 the next day
    ArriveAt(evening + kHour);
    ComeBack::Return r = ComeBack::TakePending();
    EXPECT_TRUE(r.Daily.Offered);
    EXPECT_EQ(r.Daily.StreakDay, 2);
    ASSERT_EQ(ComeBack::ClaimDaily(), Economy().DailyReward(2));

    Clock.OffsetSeconds = -8 * kHour;  // then to California: 16:00 the day before
    ArriveAt(evening + 2 * kHour);
    EXPECT_FALSE(ComeBack::TakePending().Daily.Offered) << "no second reward for the same day";
    ArriveAt(evening + 26 * kHour);  // 16:00 the next day in California: Tokyo's claim day
    EXPECT_FALSE(ComeBack::TakePending().Daily.Offered);
    ArriveAt(evening + 50 * kHour);
    r = ComeBack::TakePending();
    EXPECT_TRUE(r.Daily.Offered);
    EXPECT_EQ(r.Daily.StreakDay, 3) << "the streak survives the trip";
}

// The local day comes from the device's zone with its summer time: the days
// around the clocks' changes in Berlin are calendar days, 23 and 25 hours long.
TEST_F(ComeBackTest, TheStreakAcrossASummerTimeChange) {
    const char* saved = getenv("TZ");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SystemWallClock system;
    // Local wall times of 2027 around the changes (28 March, 31 October).
    auto local = [](int m, int d, int h, int min) {
        auto at =
            ParseIsoInstant("2027-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "-" +
                            std::string(d < 10 ? "0" : "") + std::to_string(d) + "T" + std::string(h < 10 ? "0" : "") +
                            std::to_string(h) + ":" + std::string(min < 10 ? "0" : "") + std::to_string(min));
        EXPECT_TRUE(at) << at.Error();
        return at ? at.Value().Utc : 0;
    };
    EXPECT_EQ(local(3, 28, 12, 0) - local(3, 27, 12, 0), 23 * kHour) << "spring forward";
    EXPECT_EQ(local(10, 31, 12, 0) - local(10, 30, 12, 0), 25 * kHour) << "fall back";
    struct Case {
        int64_t at;
        int64_t day;
    };
    for (const Case& c :
         {Case{local(3, 27, 23, 30), DaysFromCivil(2027, 3, 27)}, Case{local(3, 28, 0, 30), DaysFromCivil(2027, 3, 28)},
          Case{local(3, 28, 23, 30), DaysFromCivil(2027, 3, 28)},
          Case{local(10, 31, 0, 30), DaysFromCivil(2027, 10, 31)},
          Case{local(10, 31, 23, 30), DaysFromCivil(2027, 10, 31)},
          Case{local(11, 1, 0, 10), DaysFromCivil(2027, 11, 1)}})
        EXPECT_EQ(system.LocalDay(c.at), c.day) << c.at;

    // A claim late on the day before each change and early on the day after:
    // every day was played, the streak goes on.
    GamePrefs::SetFurthestLevel(1);
    FixedWallClock berlin(0);  // no offset: the device's zone
    ScopedCurrent<WallClock> scope(&berlin);
    int expected = 1;
    for (int64_t at : {local(3, 27, 23, 50), local(3, 28, 0, 10), local(3, 29, 0, 5), local(10, 30, 23, 55),
                       local(10, 31, 23, 55), local(11, 1, 0, 5)}) {
        berlin.Start = at;
        const int paid = ComeBack::ClaimDaily();
        if (at == local(10, 30, 23, 55)) expected = 1;  // months later: a new streak
        EXPECT_EQ(paid, Economy().DailyReward(expected)) << at;
        EXPECT_EQ(GamePrefs::GetDailyStreak(), expected);
        ++expected;
    }
    if (before)
        setenv("TZ", before->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(ComeBackTest, MilestoneSkinsAreGivenOnceWhenTheirLevelIsWon) {
    auto* table = Spawn<EconomyTable>("economy");
    table->MilestoneLevels = {5, 10, 30};
    table->MilestoneSkins = {3, 4, 6};
    GamePrefs::SetFurthestLevel(4);
    EXPECT_TRUE(ComeBack::GrantMilestones().empty());
    GamePrefs::SetFurthestLevel(12);
    using Gift = ComeBack::Gift;
    EXPECT_EQ(ComeBack::GrantMilestones(), (std::vector<Gift>{{3, 5}, {4, 10}}));
    EXPECT_TRUE(GamePrefs::IsSkinBayed(3));
    EXPECT_TRUE(GamePrefs::IsSkinBayed(4));
    EXPECT_FALSE(GamePrefs::IsSkinBayed(6));
    EXPECT_EQ(GamePrefs::GetLvlGetedSkin(), 10);
    EXPECT_EQ(ComeBack::TakePending().Skins.size(), 2u) << "the panel shows them";
    EXPECT_TRUE(ComeBack::GrantMilestones().empty()) << "given once";
    Store.SetInt("LvlGetedSkin", 30);  // tampered: reads as none given
    EXPECT_TRUE(ComeBack::GrantMilestones().empty()) << "owned skins are not given again";
    EXPECT_EQ(GamePrefs::GetLvlGetedSkin(), 10);
    GamePrefs::SetFurthestLevel(30);
    EXPECT_EQ(ComeBack::GrantMilestones(), (std::vector<Gift>{{6, 30}}));
}

TEST(IsoInstant, ReadsZonesAndRefusesWhatIsNoTime) {
    struct Good {
        const char* text;
        int64_t utc;
        std::optional<int> offset;
    };
    const int64_t day = DaysFromCivil(2027, 1, 5) * kDay;
    for (const Good& g :
         {Good{"2027-01-05T09:30:00Z", day + 9 * kHour + 1800, 0}, Good{"2027-01-05T09:30Z", day + 9 * kHour + 1800, 0},
          Good{"2027-01-05 09:30:15+02:00", day + 7 * kHour + 1815, 2 * 3600},
          Good{"2027-01-05T01:00-0530", day + 6 * kHour + 1800, -(5 * 3600 + 1800)},
          Good{"2028-02-29T00:00:00Z", DaysFromCivil(2028, 2, 29) * kDay, 0}}) {
        auto r = ParseIsoInstant(g.text);
        ASSERT_TRUE(r) << g.text << ": " << r.Error();
        EXPECT_EQ(r.Value().Utc, g.utc) << g.text;
        EXPECT_EQ(r.Value().OffsetSeconds, g.offset) << g.text;
    }
    for (const char* bad : {"", "now", "2027-01-05", "2027-1-05T09:30Z", "2027-01-05T9:30Z", "2027-13-01T00:00Z",
                            "2027-02-29T00:00Z", "2027-01-05T24:00Z", "2027-01-05T09:30:00Zx", "2027-01-05T09:30+15:00",
                            "1969-12-31T23:59Z", "2027-01-05T09:30:00+2"}) {
        auto r = ParseIsoInstant(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_NE(r.Error().find("not an ISO time"), std::string::npos) << r.Error();
    }
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
}

}  // namespace
