/*
 * Tells the time in UTC seconds and turns instants into local calendar days, from the system or
 * from a fixed start. Both clocks share systemLocalDay(), which reads the device's time zone and
 * counts days with DaysFromCivil(). ParseIsoInstant() uses the same day count to turn written
 * times into UTC seconds.
 */
#include "engine/platform/WallClock.h"

#include <time.h>

#include <cctype>
#include <chrono>

namespace engine {

namespace {
// Not owned: a clock has to outlive the time it is installed.
WallClock* current = nullptr;

// Rounds down where plain division rounds towards zero: floorDiv(-1, 86400) is -1, so the second
// before 1970 falls on day -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int64_t systemLocalDay(int64_t utc) {
    // tzset: localtime_r need not look at TZ again by itself.
    tzset();
    time_t t = time_t(utc);
    struct tm local {};
    // An instant that cannot be converted falls back to its UTC day.
    if (!localtime_r(&t, &local)) return floorDiv(utc, 86400);
    return DaysFromCivil(int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday);
}
}  // namespace

WallClock* WallClock::Current() { return current; }

WallClock* WallClock::SetCurrent(WallClock* clock) {
    WallClock* previous = current;
    current = clock;
    return previous;
}

int64_t SystemWallClock::UtcSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemWallClock::LocalDay(int64_t utc) const { return systemLocalDay(utc); }

int64_t FixedWallClock::UtcSeconds() const {
    // An unset Elapsed, or a negative result, leaves the clock at Start; fractions are dropped, so
    // 2.9 adds 2.
    const double e = Elapsed ? Elapsed() : 0.0;
    return Start + int64_t(e > 0 ? e : 0);
}

int64_t FixedWallClock::LocalDay(int64_t utc) const {
    // With an offset of 7200, utc 82800 (23:00) becomes 90000 and falls on day 1.
    if (OffsetSeconds) return floorDiv(utc + *OffsetSeconds, 86400);
    return systemLocalDay(utc);
}

// Howard Hinnant's days_from_civil.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years run from March, which puts the leap day last: January and February belong to the year
    // before.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080;
    // their sum, 719468, is subtracted to make that day 0.
    return era * 146097 + doe - 719468;
}

Result<IsoInstant> ParseIsoInstant(const std::string& text) {
    using R = Result<IsoInstant>;
    const auto bad = [&](const std::string& why) {
        return R::Fail("'" + text + "' is not an ISO time such as 2027-01-05T09:30:00Z or 2027-01-05T09:30+02:00 (" +
                       why + ")");
    };
    size_t i = 0;
    // Exactly n digits, as a number.
    auto digits = [&](int n, int& out) {
        out = 0;
        for (int k = 0; k < n; ++k, ++i) {
            if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    // Moves on only when the character matches, so optional parts can be tried without losing the
    // place.
    auto expect = [&](char c) { return i < text.size() && text[i] == c ? (++i, true) : false; };
    int year, month, day, hour, minute, second = 0;
    if (!digits(4, year) || !expect('-') || !digits(2, month) || !expect('-') || !digits(2, day))
        return bad("the date is YYYY-MM-DD");
    if (!expect('T') && !expect(' ')) return bad("a T and the time of day follow the date");
    if (!digits(2, hour) || !expect(':') || !digits(2, minute)) return bad("the time of day is HH:MM or HH:MM:SS");
    if (expect(':') && !digits(2, second)) return bad("the seconds are two digits");
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes monthDays, whose February has 29 days; the leap test
    // then rules out the 29th in common years.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] ||
        (month == 2 && day == 29 && !leap))
        return bad("no such date from 1970 on");
    if (hour > 23 || minute > 59 || second > 59) return bad("no such time of day");
    IsoInstant out;
    const int64_t wall = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    if (i == text.size()) {
        // Local time where the device is, summer time as it was on that day.
        struct tm local {};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value lets mktime work out whether summer time applies.
        local.tm_isdst = -1;
        tzset();
        const time_t t = mktime(&local);
        if (t == time_t(-1)) return bad("not a time in the device's time zone");
        out.Utc = int64_t(t);
        return out;
    }
    if (expect('Z')) {
        out.OffsetSeconds = 0;
    } else {
        // Read before expect() steps past the sign.
        const bool east = text[i] == '+';
        if (!expect('+') && !expect('-')) return bad("the zone is Z or +HH:MM / -HH:MM");
        int oh, om = 0;
        if (!digits(2, oh)) return bad("the zone is Z or +HH:MM / -HH:MM");
        // Minutes are required after a colon and optional without one: +02, +0230 and +02:30 all
        // pass.
        if (expect(':') ? !digits(2, om) : (i < text.size() && !digits(2, om)))
            return bad("the zone is Z or +HH:MM / -HH:MM");
        if (oh > 14 || om > 59) return bad("no such zone offset");
        out.OffsetSeconds = (east ? 1 : -1) * (oh * 3600 + om * 60);
    }
    if (i != text.size()) return bad("something follows the zone");
    // Zones east of UTC are ahead of it: 09:30+02:00 has the offset 7200 and gives 07:30 UTC.
    out.Utc = wall - *out.OffsetSeconds;
    return out;
}

}  // namespace engine
