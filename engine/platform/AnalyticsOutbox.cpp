/*
 * Queues analytics events in memory and moves them to the player's data file, with both the queue
 * and the file held to the same cap. Record stamps an event and appends it to waiting; from there
 * either flush() writes it at once, or the owner commits the queue and reports the outcome through
 * Committed(). In both cases an event leaves the queue only after a successful write or when the
 * cap pushes it out. The two services at the end turn their calls into Record calls. Nothing here
 * locks, so calls on one outbox must not overlap.
 */
#include "engine/platform/AnalyticsOutbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Not the game's Random: drawing from it would change the game's own sequence.
std::string randomSession() {
    std::random_device rd;
    char buf[33];
    // Four draws of eight hex digits make 32 characters. Each terminator is overwritten by the
    // next piece, and the last lands in buf[32].
    for (int i = 0; i < 4; ++i) std::snprintf(buf + 8 * i, 9, "%08x", unsigned(rd()));
    return buf;
}
}  // namespace

AnalyticsOutbox::AnalyticsOutbox(std::shared_ptr<PlayerDataFile> f, AnalyticsOutboxOptions o)
    : file(std::move(f)), options(std::move(o)) {
    // A cap below 1 would make trimWaiting drop every event.
    if (options.Cap < 1) options.Cap = 1;
    session = options.Session.empty() ? randomSession() : options.Session;
    // Only a stored "1" means opted out; a missing setting leaves recording on. The value is read
    // once, here, and then kept in memory.
    if (file) optedOut = file->Setting(OptOutSetting).value_or("0") == "1";
}

int64_t AnalyticsOutbox::now() const {
    if (options.Clock) return options.Clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void AnalyticsOutbox::Record(AnalyticsEvent event) {
    if (optedOut) return;
    OutboxEvent e;
    e.Event = std::move(event);
    e.Session = session;
    e.TimeMs = now();
    // Seq is still 0 at this point, which marks the event as not yet in the file.
    waiting.push_back(std::move(e));
    if (options.CommitEachEvent)
        flush();
    else
        trimWaiting();
}

void AnalyticsOutbox::Committed(const Status& st, size_t count, int64_t dropped) {
    if (!st.Ok()) {
        // The flag limits the log to one error per run of failures; the next success clears it.
        if (!failing)
            Log::Error("Analytics outbox could not be saved to " + (file ? file->Path().string() : std::string("?")) +
                       " (" + st.Error() + "): events wait in memory");
        failing = true;
        trimWaiting();
        return;
    }
    failing = false;
    // The count is taken from the front, so events recorded after the owner's batch stay: 5
    // waiting and a count of 3 leave 2. The minimum guards against a count larger than the queue.
    waiting.erase(waiting.begin(), waiting.begin() + int64_t(std::min(count, waiting.size())));
    // Unlike failing, warnedFull is never reset, so the warning appears once in the outbox's
    // lifetime.
    if (dropped > 0 && !warnedFull) {
        Log::Warning("Analytics outbox is full (" + std::to_string(options.Cap) +
                     " events): the oldest events are dropped");
        warnedFull = true;
    }
}

void AnalyticsOutbox::flush() {
    if (file && file->Writable()) {
        while (!waiting.empty()) {
            int64_t seq = 0, dropped = 0;
            Status st = file->AppendEvent(waiting.front(), options.Cap, seq, dropped);
            if (!st.Ok()) {
                if (!failing)
                    Log::Error("Analytics outbox could not be saved to " + file->Path().string() + " (" + st.Error() +
                               "): events wait in memory");
                failing = true;
                // Stopping at the first failure keeps the order: the event stays at the front and
                // the next Record tries it again before newer ones.
                break;
            }
            failing = false;
            waiting.pop_front();
            if (dropped > 0 && !warnedFull) {
                Log::Warning("Analytics outbox is full (" + std::to_string(options.Cap) +
                             " events): the oldest events are dropped");
                warnedFull = true;
            }
        }
    }
    trimWaiting();
}

void AnalyticsOutbox::trimWaiting() {
    // Events that cannot be written wait under the same cap, so memory stays
    // flat however long the file is unavailable; the file trims itself when
    // they reach it.
    if (int64_t(waiting.size()) > options.Cap) {
        // The oldest events are at the front: with a cap of 10000 and 10003 waiting, the first 3
        // go.
        waiting.erase(waiting.begin(), waiting.begin() + (int64_t(waiting.size()) - options.Cap));
        if (!warnedFull)
            Log::Warning("Analytics outbox is full (" + std::to_string(options.Cap) +
                         " events): the oldest events are dropped");
        warnedFull = true;
    }
}

std::vector<OutboxEvent> AnalyticsOutbox::Events() const {
    std::vector<OutboxEvent> all = file ? file->ReadOutbox() : std::vector<OutboxEvent>{};
    // Events are written oldest first, so those still waiting are newer than this run's events in
    // the file and belong after them.
    all.insert(all.end(), waiting.begin(), waiting.end());
    return all;
}

std::vector<OutboxEvent> AnalyticsOutbox::SessionEvents() const {
    std::vector<OutboxEvent> all = file ? file->ReadOutbox(session) : std::vector<OutboxEvent>{};
    // The queue holds only this run's events, so it needs no filter by session.
    all.insert(all.end(), waiting.begin(), waiting.end());
    return all;
}

void AnalyticsOutbox::SetOptOut(bool optOut) {
    // Takes effect at once, whether or not the setting can be saved. Events already waiting stay
    // in the queue.
    optedOut = optOut;
    if (file && file->Writable()) {
        Status st = file->SetSetting(OptOutSetting, optOut ? "1" : "0");
        if (!st.Ok()) Log::Error("Analytics opt-out could not be saved (" + st.Error() + ")");
    }
}

bool AnalyticsOutbox::MarkSent(int64_t seq) { return file && file->MarkSent(seq).Ok(); }

void OutboxStatisticsService::ReportEvent(std::string_view name, const EventParams& params) {
    outbox->Record({std::string(StatisticsServiceName), std::string(name), params, std::nullopt});
}

void OutboxAppEventsService::Init(InitCallback onInitComplete, HideCallback onHideGame) {
    // The state is set before the callback runs, so the callback can already see the service as
    // initialised and log events.
    initialized = true;
    onHide = std::move(onHideGame);
    if (onInitComplete) onInitComplete();
}

void OutboxAppEventsService::ActivateApp() {
    outbox->Record({std::string(AppEventsServiceName), ActivateAppEvent, {}, std::nullopt});
}

void OutboxAppEventsService::LogAppEvent(std::string_view name, const EventParams& params,
                                         std::optional<double> valueToSum) {
    // The name and parameters are copied into the event, so the caller's view need not outlive the
    // call.
    outbox->Record({std::string(AppEventsServiceName), std::string(name), params, valueToSum});
}

}  // namespace engine
