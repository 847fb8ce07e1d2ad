#pragma once
/// @file Analytics events as the game reports them and as the outbox keeps them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// A parameter value: a 32-bit integer, a floating-point number or text.
using EventValue = std::variant<int, double, std::string>;

/// "int", "float" or "string".
const char* EventValueType(const EventValue& value);

/// One named value of an event.
struct EventParam {
    std::string Name;
    EventValue Value;
    bool operator==(const EventParam&) const = default;
};

/// The named values of an event, in the order they were given. (The services
/// take a map; the order is kept because the reports list it.)
using EventParams = std::vector<EventParam>;

/// The service names under which events are kept.
inline constexpr std::string_view StatisticsServiceName = "statistics";
inline constexpr std::string_view AppEventsServiceName = "app_events";

/// One event as reported to a service.
struct AnalyticsEvent {
    std::string Service;  ///< StatisticsServiceName or AppEventsServiceName
    std::string Name;
    EventParams Params;
    std::optional<double> ValueToSum;  ///< app events only; the game sends none
    bool operator==(const AnalyticsEvent&) const = default;
};

/// An event kept in the outbox.
struct OutboxEvent {
    int64_t Seq = 0;  ///< order of recording, increasing
    AnalyticsEvent Event;
    std::string Session;  ///< id of the run that recorded it
    int64_t TimeMs = 0;   ///< wall-clock time of the report, milliseconds since 1970 UTC
    bool Sent = false;    ///< whether an uploader has delivered it
};

}  // namespace engine
