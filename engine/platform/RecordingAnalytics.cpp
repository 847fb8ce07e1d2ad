/*
 * Test doubles that append each accepted event to Events and, when a journal was passed in, also
 * to the journal, so services sharing one give a single order. Initialisation has two halves: Init
 * stores both callbacks, then CompleteInit sets the outcome and fires the completion.
 */
#include "engine/platform/RecordingAnalytics.h"

#include <stdexcept>

namespace engine {

void RecordingStatisticsService::ReportEvent(std::string_view name, const EventParams& params) {
    if (FailWith) throw std::runtime_error(*FailWith);
    AnalyticsEvent e{std::string(StatisticsServiceName), std::string(name), params, std::nullopt};
    if (journal) journal->push_back(e);
    Events.push_back(std::move(e));
}

void RecordingAppEventsService::Init(InitCallback onInitComplete, HideCallback onHideGame) {
    ++InitCount;
    onHide = std::move(onHideGame);
    pendingComplete = std::move(onInitComplete);
    if (CompleteAtOnce) CompleteInit();
}

void RecordingAppEventsService::CompleteInit() {
    initialized = InitSucceeds;
    // Moved out and cleared before the call, so a repeated CompleteInit does not fire it twice and
    // a callback that calls Init again keeps its newly stored completion.
    auto done = std::move(pendingComplete);
    pendingComplete = nullptr;
    if (done) done();
}

void RecordingAppEventsService::Hide(bool isGameShown) {
    if (onHide) onHide(isGameShown);
}

void RecordingAppEventsService::LogAppEvent(std::string_view name, const EventParams& params,
                                            std::optional<double> valueToSum) {
    if (FailWith) throw std::runtime_error(*FailWith);
    AnalyticsEvent e{std::string(AppEventsServiceName), std::string(name), params, valueToSum};
    if (journal) journal->push_back(e);
    Events.push_back(std::move(e));
}

}  // namespace engine
