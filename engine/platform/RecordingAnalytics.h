#pragma once
/// @file Analytics services for tests: they record every call and can be told
/// to fail.

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Analytics.h"

namespace engine {

/// Records reported events. With FailWith set, ReportEvent throws
/// std::runtime_error with that message and records nothing.
class RecordingStatisticsService : public StatisticsService {
public:
    /// journal, when given, also receives every recorded event, so that the
    /// order across both services can be checked.
    explicit RecordingStatisticsService(std::vector<AnalyticsEvent>* journal = nullptr) : journal(journal) {}
    void ReportEvent(std::string_view name, const EventParams& params) override;

    std::vector<AnalyticsEvent> Events;
    std::optional<std::string> FailWith;

private:
    std::vector<AnalyticsEvent>* journal;
};

/// Records initialisations, activations and app events. Init completes at once
/// unless CompleteAtOnce is false (then CompleteInit() finishes it); it
/// succeeds unless InitSucceeds is false. With FailWith set, LogAppEvent throws
/// std::runtime_error with that message and records nothing.
class RecordingAppEventsService : public AppEventsService {
public:
    explicit RecordingAppEventsService(std::vector<AnalyticsEvent>* journal = nullptr) : journal(journal) {}
    void Init(InitCallback onInitComplete, HideCallback onHideGame) override;
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { ++ActivateCount; }
    void LogAppEvent(std::string_view name, const EventParams& params,
                     std::optional<double> valueToSum = std::nullopt) override;

    /// Finishes a pending initialisation and calls its completion callback.
    void CompleteInit();
    /// Calls the hide callback as the service's own views would.
    void Hide(bool isGameShown);

    std::vector<AnalyticsEvent> Events;
    int InitCount = 0;
    int ActivateCount = 0;
    bool CompleteAtOnce = true;
    bool InitSucceeds = true;
    std::optional<std::string> FailWith;

private:
    std::vector<AnalyticsEvent>* journal;
    InitCallback pendingComplete;
    HideCallback onHide;
    bool initialized = false;
};

}  // namespace engine
