#pragma once
/// @file The two outside analytics services the game reports to: a statistics
/// reporter and a social network's app-events service.

#include <functional>
#include <optional>
#include <string_view>

#include "engine/platform/AnalyticsEvent.h"

namespace engine {

/// The statistics service: one shared reporter taking an event name and named
/// values.
class StatisticsService {
public:
    virtual ~StatisticsService() = default;

    /// Reports one event. A failing service throws a std::exception whose
    /// message says what went wrong; the game catches it and logs it.
    virtual void ReportEvent(std::string_view name, const EventParams& params) = 0;

    /// The shared reporter, or null when none is installed (the game treats
    /// that as a failed report).
    static StatisticsService* Current();
    /// Installs the shared reporter (null: none) and returns the previous one.
    static StatisticsService* SetCurrent(StatisticsService* service);
};

/// The app-events service of a social network: initialised once per run, it
/// records app activations and named app events.
class AppEventsService {
public:
    using InitCallback = std::function<void()>;
    /// Called with false while the service's own views cover the game and with
    /// true when the game is shown again.
    using HideCallback = std::function<void(bool isGameShown)>;

    virtual ~AppEventsService() = default;

    /// Starts the service; onInitComplete runs when it is ready (possibly
    /// inside this call), whether or not initialisation succeeded.
    virtual void Init(InitCallback onInitComplete, HideCallback onHideGame) = 0;
    virtual bool IsInitialized() const = 0;
    /// Records that the application was activated.
    virtual void ActivateApp() = 0;
    /// Records one app event. A failing service throws a std::exception.
    virtual void LogAppEvent(std::string_view name, const EventParams& params,
                             std::optional<double> valueToSum = std::nullopt) = 0;

    /// The installed service, or null when none is.
    static AppEventsService* Current();
    /// Installs the service (null: none) and returns the previous one.
    static AppEventsService* SetCurrent(AppEventsService* service);
};

}  // namespace engine
