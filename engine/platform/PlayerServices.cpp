#include "engine/platform/PlayerServices.h"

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

PlayerServices::~PlayerServices() {
    prefs->Save();
    vibration->Stop();
    PrefStore::SetCurrent(previousPrefs);
    StatisticsService::SetCurrent(previousStatistics);
    AppEventsService::SetCurrent(previousAppEvents);
    VibrationService::SetCurrent(previousVibration);
}

}  // namespace engine
