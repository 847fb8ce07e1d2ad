#pragma once
/// @file The app's wiring of the player's data: one call opens the data file
/// and installs the preference store, both analytics services and vibration as
/// the current services.

#include <filesystem>
#include <memory>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/SqlitePrefStore.h"
#include "engine/platform/VibrationService.h"

namespace engine {

struct PlayerServicesOptions {
    std::filesystem::path DataDir;  ///< empty: DefaultDataDir()
    bool SdlVibration = true;       ///< false: no vibration (headless runs)
    PlayerDataOptions Data;
    AnalyticsOutboxOptions Outbox;
};

/// Owns the services while it lives and puts the previous current services
/// back when it goes, after committing the preferences (a clean exit).
class PlayerServices {
public:
    explicit PlayerServices(PlayerServicesOptions options = {});
    ~PlayerServices();
    PlayerServices(const PlayerServices&) = delete;
    PlayerServices& operator=(const PlayerServices&) = delete;

    /// Commits the preference writes and analytics events made since the last
    /// commit, in one transaction. The frame loop calls it at the end of every
    /// frame; it does nothing when nothing changed. False when something could
    /// not be committed (it stays in memory and is tried again).
    [[nodiscard]] bool Commit();
    /// Commit() and then a full sync of the file, so that everything survives
    /// a power cut too: the app going to the background or quitting.
    [[nodiscard]] bool CommitAndSync();
    /// Whether writes or events wait for Commit().
    bool HasPending() const { return prefs->HasPending() || !outbox->Waiting().empty(); }

    PlayerDataFile& File() { return *file; }
    SqlitePrefStore& Prefs() { return *prefs; }
    AnalyticsOutbox& Outbox() { return *outbox; }
    VibrationService& Vibration() { return *vibration; }

private:
    std::shared_ptr<PlayerDataFile> file;
    std::unique_ptr<SqlitePrefStore> prefs;
    std::shared_ptr<AnalyticsOutbox> outbox;
    std::unique_ptr<OutboxStatisticsService> statistics;
    std::unique_ptr<OutboxAppEventsService> appEvents;
    std::unique_ptr<VibrationService> vibration;
    PrefStore* previousPrefs;
    StatisticsService* previousStatistics;
    AppEventsService* previousAppEvents;
    VibrationService* previousVibration;
};

}  // namespace engine
