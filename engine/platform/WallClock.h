#pragma once
/// @file The calendar clock: the time of day in UTC and the local calendar day
/// it falls on. Game time and real time (engine/core/Time) say nothing about
/// the date; the rewards for coming back need it. One clock is installed at a
/// time; without one the game has no calendar, and everything that needs it
/// (offline earnings, the daily reward) stays off, so runs repeat exactly.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Result.h"

namespace engine {

class WallClock {
public:
    virtual ~WallClock() = default;
    /// Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t UtcSeconds() const = 0;
    /// The calendar day that the instant utc falls on where the player is, as
    /// days since 1970-01-01 (negative before it): the time zone and summer
    /// time of the moment count.
    virtual int64_t LocalDay(int64_t utc) const = 0;

    /// The installed clock, or null: no calendar.
    static WallClock* Current();
    /// Installs clock (null: none) and returns the previous one.
    static WallClock* SetCurrent(WallClock* clock);
};

/// The device's clock and time zone (the TZ environment variable, else the
/// system's), read at every call: a zone changed while the game runs counts
/// from the next call.
class SystemWallClock : public WallClock {
public:
    int64_t UtcSeconds() const override;
    int64_t LocalDay(int64_t utc) const override;
};

/// A clock that starts at a given instant and moves only as it is told
/// (tests, `--now`): Elapsed, when set, gives the seconds since the start. The
/// local day comes from a fixed offset east of UTC when one is given, else from
/// the device's time zone.
class FixedWallClock : public WallClock {
public:
    explicit FixedWallClock(int64_t start, std::optional<int> offsetSeconds = std::nullopt)
        : Start(start), OffsetSeconds(offsetSeconds) {}
    int64_t UtcSeconds() const override;
    int64_t LocalDay(int64_t utc) const override;

    int64_t Start;
    std::optional<int> OffsetSeconds;
    std::function<double()> Elapsed;
};

/// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day);

/// An instant written as ISO 8601: 2027-01-05T09:30:00Z, 2027-01-05T09:30+02:00 or
/// (no zone) 2027-01-05T09:30:00, local time where the device is. Seconds are
/// optional; a space may stand for the T.
struct IsoInstant {
    int64_t Utc = 0;
    std::optional<int> OffsetSeconds;  ///< none: written as local time
};
Result<IsoInstant> ParseIsoInstant(const std::string& text);

}  // namespace engine
