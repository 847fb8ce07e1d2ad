/*
 * Records analytics by placing a wrapper in front of each installed service. The constructor
 * remembers the current services and installs the wrappers, which forward calls to them and append
 * the events to one shared list, in the order they were reported. The destructor puts the
 * remembered services back, so those must outlive the recorder.
 */
#include "app/RunRecorder.h"

#include <stdexcept>

namespace burrow {

using namespace engine;

class RunRecorder::Statistics : public StatisticsService {
public:
    Statistics(StatisticsService* next, std::vector<AnalyticsEvent>& events) : next(next), events(events) {}
    void ReportEvent(std::string_view name, const EventParams& params) override {
        if (!next) throw std::runtime_error("no statistics reporter");  // as a missing reporter would fail
        // Forwarding comes first: if the service throws, the event is not recorded.
        next->ReportEvent(name, params);
        events.push_back({std::string(StatisticsServiceName), std::string(name), params, std::nullopt});
    }

private:
    StatisticsService* next;
    std::vector<AnalyticsEvent>& events;
};

class RunRecorder::AppEvents : public AppEventsService {
public:
    AppEvents(AppEventsService* next, std::vector<AnalyticsEvent>& events) : next(next), events(events) {}
    void Init(InitCallback done, HideCallback hide) override {
        if (next) next->Init(std::move(done), std::move(hide));
        else if (done) done();
    }
    bool IsInitialized() const override { return next && next->IsInitialized(); }
    void ActivateApp() override {
        if (next) next->ActivateApp();
    }
    void LogAppEvent(std::string_view name, const EventParams& params, std::optional<double> sum) override {
        if (next) next->LogAppEvent(name, params, sum);
        events.push_back({std::string(AppEventsServiceName), std::string(name), params, sum});
    }

private:
    AppEventsService* next;
    std::vector<AnalyticsEvent>& events;
};

RunRecorder::RunRecorder()
    : previousStatistics(StatisticsService::Current()), previousAppEvents(AppEventsService::Current()) {
    statistics = std::make_unique<Statistics>(previousStatistics, events);
    appEvents = std::make_unique<AppEvents>(previousAppEvents, events);
    // A slot that was empty stays empty, so code that checks for a current service gets the same
    // answer as without the recorder.
    StatisticsService::SetCurrent(previousStatistics ? statistics.get() : nullptr);
    AppEventsService::SetCurrent(previousAppEvents ? appEvents.get() : nullptr);
}

RunRecorder::~RunRecorder() {
    // This body runs before the members are destroyed, so the wrappers are uninstalled while they
    // still exist.
    StatisticsService::SetCurrent(previousStatistics);
    AppEventsService::SetCurrent(previousAppEvents);
}

}  // namespace burrow
