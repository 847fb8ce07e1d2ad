#pragma once
// Keeps every analytics event of this run (for the report) while passing it
// on to the services installed before.
#include <memory>
#include <vector>

#include "engine/platform/Analytics.h"

namespace burrow {

class RunRecorder {
public:
    RunRecorder();
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    const std::vector<engine::AnalyticsEvent>& Events() const { return events; }

private:
    class Statistics;
    class AppEvents;
    std::vector<engine::AnalyticsEvent> events;
    std::unique_ptr<Statistics> statistics;
    std::unique_ptr<AppEvents> appEvents;
    engine::StatisticsService* previousStatistics;
    engine::AppEventsService* previousAppEvents;
};

}  // namespace burrow
