#pragma once
// What the player finds on coming back to the game: the coins the Offline
// earnings upgrade made while the game was closed, the daily reward (once per
// local calendar day, on a seven-day streak that a missed day restarts) and
// the skins given free at level milestones.
//
// The calendar comes from the installed engine::WallClock; without one
// (tests, headless runs without --now) there are no offline coins and no daily
// reward, and LastSeenUtc is never written, so such runs repeat exactly.

#include <cstdint>
#include <optional>
#include <vector>

struct EconomyNumbers;

// What ComeBack works with, kept outside it: an optional of a nested type with
// default member initialisers cannot be declared inside the class that nests it.

/// Today's daily reward.
struct ComeBackDailyOffer {
    bool Offered = false;
    int StreakDay = 0;  ///< 1..7: the day of the streak today's reward is for
};
/// A skin given at a milestone: the level (1-based) whose win gave it.
struct ComeBackGift {
    int Skin = 0, Level = 0;
    bool operator==(const ComeBackGift&) const = default;
};
/// What one coming back brought, for the panels.
struct ComeBackReturn {
    int64_t AwaySeconds = 0;
    int OfflineCoins = 0;  ///< already paid
    ComeBackDailyOffer Daily;
    int DailyCoins = 0;               ///< the offer's reward, paid by ClaimDaily
    std::vector<ComeBackGift> Skins;  ///< milestone skins just given
    bool Empty() const { return OfflineCoins <= 0 && !Daily.Offered && Skins.empty(); }
};

class ComeBack {
public:
    /// Absences shorter than this earn nothing (a glance at another app is no
    /// time away).
    static constexpr int64_t MinAwaySeconds = 10 * 60;
    /// A stored time or day this far ahead of the clock is a clock that was
    /// wrong, not a claim to hold on to.
    static constexpr int64_t MaxAheadSeconds = 2 * 86400;

    /// Seconds between lastSeen and now: 0 when the clock has gone back, and
    /// when there is no last time (never seen, or a value that failed its check).
    static int64_t AwaySeconds(int64_t now, int64_t lastSeen);
    /// The coins an absence earns at an Offline-earnings level.
    static int OfflineCoins(const EconomyNumbers& economy, int level, int64_t awaySeconds);

    using DailyOffer = ComeBackDailyOffer;
    /// Today's reward given the day (days since 1970, local) and streak day of
    /// the last claim: none when today's is claimed (or the last claim lies up
    /// to two days ahead: the clock or the zone went back); the next day of the
    /// streak when the last claim was yesterday; else day 1.
    static DailyOffer Daily(int64_t today, int lastDay, int lastStreak);

    using Gift = ComeBackGift;
    using Return = ComeBackReturn;

    /// The game starts or comes back from the background: pays the offline
    /// coins, notes when it was seen and looks at the daily reward (offered
    /// once a first level is won); what it found waits for the panels.
    static void Arrive();
    /// LastSeenUtc <- now (the game pausing, quitting, starting a level); a
    /// stored time a little ahead of the clock is kept, so turning the clock
    /// back and forth earns nothing twice.
    static void MarkSeen();
    /// Pays today's daily reward if it is still on offer; the coins paid.
    static int ClaimDaily();
    /// Gives every milestone skin whose level has been won and not yet given
    /// (SetLvlGetedSkin keeps the last milestone level given); the skins given,
    /// in order, also added to what waits for the panels.
    static std::vector<Gift> GrantMilestones();

    /// Takes what waits for the panels (empty when nothing does).
    static Return TakePending();
    static bool HasPending() { return pending.has_value(); }
    /// Forgets what waits (tests).
    static void Reset() { pending.reset(); }

private:
    static inline std::optional<Return> pending;
};
