/*
 * Opens the player's data file, stacks the preference store and the analytics outbox on it, and
 * swaps the services built on them in as the current ones. Preference writes and events then
 * gather in memory until Commit() sends both through one file transaction and reports the result
 * back to each side. The destructor commits and syncs before it restores the previous services.
 */
#include "engine/platform/PlayerServices.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/SdlVibrationService.h"

namespace engine {

namespace {
class NoVibration : public VibrationService {
public:
    void Vibrate(int64_t, int, bool) override {}
    void Stop() override {}
};
}  // namespace

PlayerServices::PlayerServices(PlayerServicesOptions options) {
    auto dir = options.DataDir.empty() ? DefaultDataDir() : options.DataDir;
    file = PlayerDataFile::Open(dir, options.Data);
    prefs = std::make_unique<SqlitePrefStore>(file);
    // The frame's writes and events go to the file together, in one
    // transaction at the end of the frame.
    prefs->SetDeferredSave(true);
    options.Outbox.CommitEachEvent = false;
    outbox = std::make_shared<AnalyticsOutbox>(file, std::move(options.Outbox));
    statistics = std::make_unique<OutboxStatisticsService>(outbox);
    appEvents = std::make_unique<OutboxAppEventsService>(outbox);
    if (options.SdlVibration)
        vibration = std::make_unique<SdlVibrationService>();
    else
        vibration = std::make_unique<NoVibration>();
    previousPrefs = PrefStore::SetCurrent(prefs.get());
    previousStatistics = StatisticsService::SetCurrent(statistics.get());
    previousAppEvents = AppEventsService::SetCurrent(appEvents.get());
    previousVibration = VibrationService::SetCurrent(vibration.get());
}

bool PlayerServices::Commit() {
    std::vector<PrefChange> changes;
    bool clearFirst = false;
    prefs->StagedChanges(changes, clearFirst);
    const auto& waiting = outbox->Waiting();
    // A clear with no later writes leaves changes empty, so clearFirst alone must also lead to a
    // transaction.
    if (changes.empty() && !clearFirst && waiting.empty()) {
        prefs->Committed({});
        return true;
    }
    if (!file->Writable()) {
        // Said once when the file was opened: values and events stay in memory.
        prefs->Committed({});
        return false;
    }
    // A copy, because the file's Commit() assigns each event's Seq in the vector it is given,
    // while waiting is a const view of the outbox's own list.
    std::vector<OutboxEvent> events(waiting.begin(), waiting.end());
    int64_t dropped = 0;
    Status st = file->Commit(changes, clearFirst, events, outbox->Cap(), dropped);
    prefs->Committed(st);
    outbox->Committed(st, events.size(), dropped);
    return st.Ok();
}

bool PlayerServices::CommitAndSync() {
    bool ok = Commit();
    // With nothing pending Commit() returns true even for an unwritable file; this check still
    // makes the result false.
    if (!file->Writable()) return false;
    // Runs even after a failed Commit(), so earlier commits become durable although the result is
    // false.
    Status st = file->Sync();
    if (!st.Ok()) Log::Error("Player data could not be synced to " + file->Path().string() + " (" + st.Error() + ")");
    return ok && st.Ok();
}

PlayerServices::~PlayerServices() {
    (void)CommitAndSync();  // nobody is left to tell but the log, where it says so itself
    vibration->Stop();
    // Done while the members still exist, so no current pointer outlives its service. Overlapping
    // instances must be destroyed in reverse order of creation, or a stale pointer is restored.
    PrefStore::SetCurrent(previousPrefs);
    StatisticsService::SetCurrent(previousStatistics);
    AppEventsService::SetCurrent(previousAppEvents);
    VibrationService::SetCurrent(previousVibration);
}

}  // namespace engine
