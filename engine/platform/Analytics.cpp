/*
 * Names the type of an event value and holds the one installed instance of each analytics service.
 */
#include "engine/platform/Analytics.h"

namespace engine {

// The cases follow the order of the alternatives in EventValue, so reordering the variant means
// changing them too.
const char* EventValueType(const EventValue& value) {
    switch (value.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "string";
    }
}

namespace {
// Nothing here deletes these: whoever installs a service keeps it alive until it is replaced.
StatisticsService* currentStatistics = nullptr;
AppEventsService* currentAppEvents = nullptr;
}  // namespace

StatisticsService* StatisticsService::Current() { return currentStatistics; }
StatisticsService* StatisticsService::SetCurrent(StatisticsService* service) {
    auto* previous = currentStatistics;
    currentStatistics = service;
    return previous;
}

AppEventsService* AppEventsService::Current() { return currentAppEvents; }
AppEventsService* AppEventsService::SetCurrent(AppEventsService* service) {
    auto* previous = currentAppEvents;
    currentAppEvents = service;
    return previous;
}

}  // namespace engine
