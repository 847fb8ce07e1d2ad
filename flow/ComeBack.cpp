/*
 * Works out what an absence earned, pays it, and keeps the result until something collects it.
 * Arrive reads the stored last-seen time and only then lets MarkSeen move it, since the absence is
 * measured from the old value. Coins earned offline are paid there, while the daily reward is only
 * offered and waits for ClaimDaily. Arrive and GrantMilestones both merge into the one static
 * pending result, which TakePending empties.
 */
#include "flow/ComeBack.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/WallClock.h"
#include "flow/EconomyTable.h"
#include "prefs/GamePrefs.h"

using namespace engine;

int64_t ComeBack::AwaySeconds(int64_t now, int64_t lastSeen) {
    if (lastSeen <= 0 || now <= lastSeen) return 0;
    return now - lastSeen;
}

int ComeBack::OfflineCoins(const EconomyNumbers& economy, int level, int64_t awaySeconds) {
    if (awaySeconds < MinAwaySeconds) return 0;
    return economy.OfflineCoins(std::clamp(level, 0, economy.MaxOffline()), awaySeconds);
}

ComeBack::DailyOffer ComeBack::Daily(int64_t today, int lastDay, int lastStreak) {
    if (lastDay > 0) {
        const int64_t ahead = int64_t(lastDay) - today;
        // A difference of 0 means today is already claimed. One or two days ahead also refuses, as
        // 2 * 86400 just meets the limit; three days ahead falls through to a fresh day 1.
        if (ahead >= 0 && ahead * 86400 <= MaxAheadSeconds) return {};
        if (ahead == -1) {
            // A stored streak outside its range counts as 0, so the offer becomes day 1. Otherwise
            // 3 gives 4, and the last day wraps round to 1.
            const int streak = lastStreak >= 1 && lastStreak <= EconomyNumbers::StreakDays ? lastStreak : 0;
            return {true, streak % EconomyNumbers::StreakDays + 1};
        }
    }
    return {true, 1};
}

void ComeBack::MarkSeen() {
    WallClock* clock = WallClock::Current();
    if (!clock) return;
    const int64_t now = clock->UtcSeconds(), last = GamePrefs::GetLastSeenUtc();
    // A stored time one hour ahead stays; one three days ahead is replaced by now.
    const int64_t keep = last > now && last - now <= MaxAheadSeconds ? last : now;
    if (keep != last) GamePrefs::SetLastSeenUtc(keep);
}

void ComeBack::Arrive() {
    WallClock* clock = WallClock::Current();
    if (!clock) return;
    const EconomyNumbers& economy = EconomyTable::Current();
    Return r;
    const int64_t now = clock->UtcSeconds();
    r.AwaySeconds = AwaySeconds(now, GamePrefs::GetLastSeenUtc());
    // Paid at once, in the same commit as the new LastSeenUtc: a game killed
    // before the panel is closed neither loses the coins nor pays them twice.
    r.OfflineCoins = OfflineCoins(economy, GamePrefs::GetOfflineEarnings(), r.AwaySeconds);
    if (r.OfflineCoins > 0) {
        GamePrefs::IncreaseCoins(r.OfflineCoins);
        Log::Info("Offline earnings: " + std::to_string(r.OfflineCoins) + " coins for " +
                  std::to_string(r.AwaySeconds) + " s away");
    }
    MarkSeen();
    // A player who has not won a level yet is still learning the game.
    if (GamePrefs::GetFurthestLevel() >= 1) {
        r.Daily = Daily(clock->LocalDay(now), GamePrefs::GetDailyDay(), GamePrefs::GetDailyStreak());
        r.DailyCoins = r.Daily.Offered ? economy.DailyReward(r.Daily.StreakDay) : 0;
        if (r.DailyCoins <= 0) r.Daily = {};
    }
    if (r.Empty()) return;
    // Earlier findings nobody has taken yet are merged: coins add up because each sum was already
    // paid, the daily offer is replaced by the newer one, and waiting skins stay.
    Return& p = pending ? *pending : pending.emplace();
    p.AwaySeconds = r.AwaySeconds;
    p.OfflineCoins += r.OfflineCoins;
    p.Daily = r.Daily;
    p.DailyCoins = r.DailyCoins;
}

int ComeBack::ClaimDaily() {
    WallClock* clock = WallClock::Current();
    if (!clock) return 0;
    const int64_t today = clock->LocalDay(clock->UtcSeconds());
    // Worked out afresh, as the day may have changed since the offer was made. Storing today's day
    // below makes a second call return 0.
    const DailyOffer offer = Daily(today, GamePrefs::GetDailyDay(), GamePrefs::GetDailyStreak());
    const int coins = offer.Offered ? EconomyTable::Current().DailyReward(offer.StreakDay) : 0;
    if (coins <= 0) return 0;
    GamePrefs::SetDailyDay(int(today));
    GamePrefs::SetDailyStreak(offer.StreakDay);
    GamePrefs::IncreaseCoins(coins);
    return coins;
}

std::vector<ComeBack::Gift> ComeBack::GrantMilestones() {
    const EconomyNumbers& economy = EconomyTable::Current();
    const int won = GamePrefs::GetFurthestLevel(), given = GamePrefs::GetLvlGetedSkin();
    std::vector<Gift> gifts;
    int last = given;
    for (size_t i = 0; i < economy.MilestoneLevels.size() && i < economy.MilestoneSkins.size(); ++i) {
        const int level = economy.MilestoneLevels[i], skin = economy.MilestoneSkins[i];
        if (level <= given || level > won) continue;
        if (!GamePrefs::IsSkinBayed(skin)) {
            GamePrefs::BaySkin(skin);
            gifts.push_back({skin, level});
        }
        // Moves on even for a skin already owned, so that milestone is not looked at again. Taking
        // the maximum means the table need not be sorted.
        last = std::max(last, level);
    }
    if (last != given) GamePrefs::SetLvlGetedSkin(last);
    if (!gifts.empty()) {
        Return& p = pending ? *pending : pending.emplace();
        p.Skins.insert(p.Skins.end(), gifts.begin(), gifts.end());
    }
    return gifts;
}

ComeBack::Return ComeBack::TakePending() {
    Return r = pending.value_or(Return{});
    pending.reset();
    return r;
}
