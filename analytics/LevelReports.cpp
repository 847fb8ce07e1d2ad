#include "analytics/LevelReports.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "engine/core/Clamped.h"
#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"

using namespace engine;

namespace LevelReports {

namespace {

StatisticsService& reporter() {
    StatisticsService* s = StatisticsService::Current();
    if (!s) throw std::runtime_error("statistics reporter is not available");
    return *s;
}

AppEventsService& appEvents() {
    AppEventsService* s = AppEventsService::Current();
    if (!s) throw std::runtime_error("app-events service is not available");
    return *s;
}

// The guard around one report: the first failure ends it and is logged.
template <class F>
void guarded(F&& report) {
    try {
        report();
    } catch (const std::exception& e) {
        Log::Error(e.what());
    } catch (...) {
        Log::Error("unknown error in a level report");
    }
}

void sendFinish(int index, float timeLength, bool won) {
    guarded([&] {
        EventParams stats{{"level", AddClamped(index, 1)},
                          {"result", std::string(won ? "win" : "lose")},
                          {"time", RoundLevelTime(timeLength)},
                          {"progress", won ? 100 : 0}};
        reporter().ReportEvent("level_finish", stats);
        EventParams app{{"index", AddClamped(index, 1)}};
        appEvents().LogAppEvent("Level_Completed", app);
    });
}

}  // namespace

int RoundLevelTime(float timeLength) {
    // The default rounding mode rounds halves to the even neighbour (2.5 -> 2).
    float r = std::nearbyint(timeLength);
    if (!(r > -2147483648.0f)) return INT32_MIN;  // NaN and below the range
    if (r >= 2147483648.0f) return INT32_MAX;
    return int(r);
}

void SendLevelStarted(int index) {
    guarded([&] {
        // The start reports count from 2: the first level starts as 2 and finishes as 1.
        EventParams stats{{"level", AddClamped(index, 2)}};
        reporter().ReportEvent("level_start", stats);
        EventParams app{{"index", AddClamped(index, 2)}};
        appEvents().LogAppEvent("Level_Started", app);
    });
}

void SendLevelComplete(int index, float timeLength) { sendFinish(index, timeLength, true); }

// A lost level goes to the app-events service under the same name as a won one.
void SendLevelFiled(int index, float timeLength) { sendFinish(index, timeLength, false); }

}  // namespace LevelReports
