#pragma once
// The JSON report of a headless run.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/ViewRecorder.h"
#include "engine/core/Result.h"
#include "engine/platform/AnalyticsEvent.h"
#include "tools/LevelLayout.h"

namespace burrow {

struct RunReport {
    std::string Outcome = "running";
    int Level = 0;
    long Frames = 0;
    int Coins = 0;
    int Stars = 0;     ///< of a win, 1 to 3
    int CoinsWon = 0;  ///< what the win screen paid (0 until it has)
    int Power = 0;     ///< characters the Power upgrade added to the starting crowd
    std::vector<engine::AnalyticsEvent> Analytics;
    int Dug = 0, Blocked = 0;
    /// An editor run: where the game view and the panels were, [x, y, w, h]
    /// in window pixels from the top-left corner.
    struct EditorLayout {
        std::array<float, 4> GameViewport{};
        std::vector<std::array<float, 4>> Panels;
    };
    std::optional<EditorLayout> Editor;
    /// Written as "view" when measured.
    std::optional<ViewFigures> View;
    /// Written as "layout": the level as it was at the run's first frame.
    std::optional<LevelLayout> Layout;
};

RunReport CollectReport(long frames, const std::vector<engine::AnalyticsEvent>& events);
std::string ReportJson(const RunReport& report);
/// The "layout" object of a report, and back (false on a malformed one).
std::string LayoutJson(const LevelLayout& layout);
bool ParseLayout(const std::string& json, LevelLayout& out, std::string& error);
/// Writes the report (through a temporary file, so a reader never sees half of it).
engine::Status WriteReport(const RunReport& report, const std::string& path);

}  // namespace burrow
