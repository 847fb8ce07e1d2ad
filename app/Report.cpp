#include "app/Report.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/GameProbe.h"
#include "engine/core/Files.h"

namespace burrow {

RunReport CollectReport(long frames, const std::vector<engine::AnalyticsEvent>& events) {
    RunReport r;
    r.Outcome = ProbeOutcome();
    r.Level = ProbeStoredLevel();
    r.Frames = frames;
    r.Coins = ProbeCoins();
    r.Analytics = events;
    ProbeBoard(r.Dug, r.Blocked);
    return r;
}

namespace {
nlohmann::ordered_json viewJson(const ViewFigures& v) {
    auto number = [](const std::optional<double>& x) {
        // Two decimals: the figures are pixels and fractions, not exact values.
        return x ? nlohmann::ordered_json(std::round(*x * 100) / 100) : nlohmann::ordered_json(nullptr);
    };
    return {{"characterPx", number(v.CharacterPx)},
            {"bossPx", number(v.BossPx)},
            {"labelOverlapFrames", v.LabelOverlapFrames},
            {"boardWidthFraction", number(v.BoardWidthFraction)},
            {"labelOverFigureFrames", v.LabelOverFigureFrames},
            {"minBadgePx", number(v.MinBadgePx)}};
}
}  // namespace

std::string ReportJson(const RunReport& r) {
    using nlohmann::ordered_json;
    ordered_json doc;
    doc["outcome"] = r.Outcome;
    doc["level"] = r.Level;
    doc["frames"] = r.Frames;
    doc["coins"] = r.Coins;
    ordered_json events = ordered_json::array();
    for (auto& e : r.Analytics) {
        ordered_json params = ordered_json::object();
        for (auto& p : e.Params) std::visit([&](auto& v) { params[p.Name] = v; }, p.Value);
        events.push_back({{"service", e.Service}, {"name", e.Name}, {"params", params}});
    }
    doc["analytics"] = events;
    doc["board"] = {{"dug", r.Dug}, {"blocked", r.Blocked}};
    if (r.View) doc["view"] = viewJson(*r.View);
    if (r.Editor) {
        ordered_json panels = ordered_json::array();
        for (auto& p : r.Editor->Panels) panels.push_back(p);
        doc["editor"] = {{"gameViewport", r.Editor->GameViewport}, {"panels", panels}};
    }
    return doc.dump(2) + "\n";
}

engine::Status WriteReport(const RunReport& report, const std::string& path) {
    // Beside a regular file through a temporary; into a FIFO or device as it is.
    auto out = engine::OutputFile::Open(path);
    if (!out) return engine::Status::Fail(out.Error());
    std::string text = ReportJson(report);
    out->Write(text.data(), text.size());
    return out->Commit();
}

}  // namespace burrow
