#pragma once
/// @file The analytics outbox: every event the game reports, kept in order in
/// the player's data file until an uploader sends it, and the two local
/// services that fill it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Analytics.h"
#include "engine/platform/PlayerDataFile.h"

namespace engine {

struct AnalyticsOutboxOptions {
    /// Most events kept; beyond it the oldest go first [>= 1].
    int64_t Cap = 10000;
    /// Wall-clock time in milliseconds since 1970 UTC; the system clock when empty.
    std::function<int64_t()> Clock;
    /// Id of this run; a random one when empty.
    std::string Session;
    /// Commit each event as it is reported; false leaves the commit to the
    /// owner's end of the frame (PlayerServices), together with the
    /// preferences written in that frame.
    bool CommitEachEvent = true;
};

/// Records events durably: each one is committed as it is reported (or at the
/// end of its frame), so a crash loses nothing already committed. When the
/// file is not writable, or a commit fails, events wait in memory (under the
/// same cap) and a failed commit is retried with the next one.
class AnalyticsOutbox {
public:
    /// The name of the opt-out setting in the file's analytics settings.
    static constexpr const char* OptOutSetting = "opt_out";

    explicit AnalyticsOutbox(std::shared_ptr<PlayerDataFile> file, AnalyticsOutboxOptions options = {});

    /// Records the event at the current time unless the player opted out.
    /// Never throws.
    void Record(AnalyticsEvent event);

    /// Every event kept, in order: those in the file, then those waiting in
    /// memory (Seq 0).
    std::vector<OutboxEvent> Events() const;
    /// The events this run recorded, in order.
    std::vector<OutboxEvent> SessionEvents() const;
    const std::string& SessionId() const { return session; }

    /// The opt-out stops recording; it is kept in the file.
    bool IsOptedOut() const { return optedOut; }
    void SetOptOut(bool optOut);

    /// For an uploader: marks every event up to seq as sent.
    [[nodiscard]] bool MarkSent(int64_t seq);

    /// Events recorded and not yet committed, oldest first.
    const std::deque<OutboxEvent>& Waiting() const { return waiting; }
    /// The outcome of the owner's commit of the first count waiting events:
    /// on success they leave the queue; a failure is logged once.
    void Committed(const Status& status, size_t count, int64_t dropped);
    int64_t Cap() const { return options.Cap; }

private:
    void flush();
    void trimWaiting();
    int64_t now() const;

    std::shared_ptr<PlayerDataFile> file;
    AnalyticsOutboxOptions options;
    std::string session;
    std::deque<OutboxEvent> waiting;
    bool optedOut = false;
    bool warnedFull = false;
    bool failing = false;
};

/// The statistics reporter, writing to the outbox under "statistics".
class OutboxStatisticsService : public StatisticsService {
public:
    explicit OutboxStatisticsService(std::shared_ptr<AnalyticsOutbox> outbox) : outbox(std::move(outbox)) {}
    void ReportEvent(std::string_view name, const EventParams& params) override;

private:
    std::shared_ptr<AnalyticsOutbox> outbox;
};

/// The app-events service, writing to the outbox under "app_events".
/// Initialisation completes at once, inside Init(); an activation is recorded
/// as the event "activate_app" without parameters.
class OutboxAppEventsService : public AppEventsService {
public:
    static constexpr const char* ActivateAppEvent = "activate_app";

    explicit OutboxAppEventsService(std::shared_ptr<AnalyticsOutbox> outbox) : outbox(std::move(outbox)) {}
    void Init(InitCallback onInitComplete, HideCallback onHideGame) override;
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, const EventParams& params,
                     std::optional<double> valueToSum = std::nullopt) override;

private:
    std::shared_ptr<AnalyticsOutbox> outbox;
    HideCallback onHide;
    bool initialized = false;
};

}  // namespace engine
