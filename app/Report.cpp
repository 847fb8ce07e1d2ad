/*
 * Gathers the figures of a run into a RunReport and turns it, or a level layout alone, into JSON
 * text. CollectReport fills the part that comes from the running game; the view, editor and layout
 * sections are optional and ReportJson writes them only when set. One layout writer serves both
 * the report and LayoutJson, and ParseLayout reads that same form back, so a change to a layout
 * key has to be made on both sides. Screen positions are rounded on the way out, so a round trip
 * returns them to two decimals, not exactly.
 */
#include "app/Report.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/GameProbe.h"
#include "engine/core/Files.h"
#include "flow/Upgrades.h"

namespace burrow {

// The probes are handed no game or scene, so they tell the state the process holds at the moment
// of the call. View, Editor and Layout are left for the caller to set.
RunReport CollectReport(long frames, const std::vector<engine::AnalyticsEvent>& events) {
    RunReport r;
    r.Outcome = ProbeOutcome();
    r.Level = ProbeStoredLevel();
    r.Frames = frames;
    r.Coins = ProbeCoins();
    ProbeStars(r.Stars, r.CoinsWon);
    r.Power = Upgrades::PowerInPlay();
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

nlohmann::ordered_json layoutJson(const LevelLayout& l) {
    // Pixels to two decimals, as the view's figures.
    auto px = [](engine::Vec2 p) {
        // Widened to double before rounding: 12.3f is about 12.30000019 as a double, and would
        // print those digits if written straight.
        return nlohmann::ordered_json::array({std::round(double(p.x) * 100) / 100, std::round(double(p.y) * 100) / 100});
    };
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (auto& c : l.BoardCorners) corners.push_back(px(c));
    nlohmann::ordered_json crowds = nlohmann::ordered_json::array();
    for (auto& c : l.Crowds) {
        nlohmann::ordered_json crowd = {{"kind", c.Kind},
                                        {"size", c.Size},
                                        {"cell", {c.Cell.x, c.Cell.y}},
                                        {"screen", px(c.Screen)}};
        // Each flag becomes a key of its own set to true, beside kind and size. ParseLayout takes
        // any true boolean in a crowd for a flag, so another boolean field here would come back as
        // one.
        for (auto& f : c.Flags) crowd[f] = true;
        // Left out when zero or below; the reader then keeps the field's default.
        if (c.GuardRadius > 0) crowd["guardRadius"] = c.GuardRadius;
        crowds.push_back(std::move(crowd));
    }
    nlohmann::ordered_json gates = nlohmann::ordered_json::array();
    for (auto& g : l.Gates)
        gates.push_back({{"effect", g.Effect},
                         {"amount", g.Amount},
                         {"from", {g.From.x, g.From.y}},
                         {"to", {g.To.x, g.To.y}}});
    nlohmann::ordered_json doc = {{"size", l.Size}, {"boardCorners", corners}, {"cells", l.Cells},
                                  {"crowds", crowds}, {"mechanics", l.Mechanics}, {"gates", gates}};
    // A negative budget is written as null, while 0 stays 0, a real budget of no digs.
    doc["digBudget"] = l.DigBudget >= 0 ? nlohmann::ordered_json(l.DigBudget) : nlohmann::ordered_json();
    return doc;
}
}  // namespace

// ordered_json prints keys in the order they are set here; plain json would sort them by name.
std::string ReportJson(const RunReport& r) {
    using nlohmann::ordered_json;
    ordered_json doc;
    doc["outcome"] = r.Outcome;
    doc["level"] = r.Level;
    doc["frames"] = r.Frames;
    doc["coins"] = r.Coins;
    doc["stars"] = r.Stars;
    doc["coinsWon"] = r.CoinsWon;
    doc["power"] = r.Power;
    ordered_json events = ordered_json::array();
    for (auto& e : r.Analytics) {
        ordered_json params = ordered_json::object();
        // Visiting the variant stores the value under its own type, so a number stays a number in
        // the JSON. If a name repeats within an event, the last value wins.
        for (auto& p : e.Params) std::visit([&](auto& v) { params[p.Name] = v; }, p.Value);
        events.push_back({{"service", e.Service}, {"name", e.Name}, {"params", params}});
    }
    doc["analytics"] = events;
    doc["board"] = {{"dug", r.Dug}, {"blocked", r.Blocked}};
    // An unset section has no key at all, unlike the null figures inside a view.
    if (r.View) doc["view"] = viewJson(*r.View);
    if (r.Editor) {
        ordered_json panels = ordered_json::array();
        for (auto& p : r.Editor->Panels) panels.push_back(p);
        doc["editor"] = {{"gameViewport", r.Editor->GameViewport}, {"panels", panels}};
    }
    if (r.Layout) doc["layout"] = layoutJson(*r.Layout);
    return doc.dump(2) + "\n";
}

// Without an indent, dump gives a single line, as line breaks inside strings are escaped.
std::string LayoutJson(const LevelLayout& layout) { return layoutJson(layout).dump(); }

// Fills a local layout and moves it to out only at the end, so on false out is as it was and error
// tells why.
bool ParseLayout(const std::string& text, LevelLayout& out, std::string& error) {
    try {
        auto j = nlohmann::json::parse(text);
        LevelLayout l;
        l.Size = j.at("size").get<int>();
        auto& corners = j.at("boardCorners");
        // Needs four corners, as at() throws on fewer; extra ones are ignored.
        for (size_t i = 0; i < 4; ++i) l.BoardCorners[i] = {corners.at(i).at(0).get<float>(), corners.at(i).at(1).get<float>()};
        l.Cells = j.at("cells").get<std::vector<std::string>>();
        // The board must be square: size 3 wants 3 rows of 3 characters. Testing for <= 0 first
        // matters, since a negative size would turn into a huge size_t.
        if (l.Size <= 0 || l.Cells.size() != size_t(l.Size)) throw std::runtime_error("cells do not match size");
        for (auto& row : l.Cells)
            if (row.size() != size_t(l.Size)) throw std::runtime_error("a row of cells does not match size");
        for (auto& c : j.at("crowds")) {
            LayoutCrowd crowd;
            crowd.Kind = c.at("kind").get<std::string>();
            crowd.Size = c.at("size").get<int>();
            crowd.Cell = {c.at("cell").at(0).get<int>(), c.at("cell").at(1).get<int>()};
            crowd.Screen = {c.at("screen").at(0).get<float>(), c.at("screen").at(1).get<float>()};
            // Plain json iterates its keys sorted, so flags come back in alphabetical order
            // whatever order they were written in.
            for (auto& [k, v] : c.items())
                if (v.is_boolean() && v.get<bool>()) crowd.Flags.push_back(k);
            if (c.contains("guardRadius")) crowd.GuardRadius = c.at("guardRadius").get<float>();
            l.Crowds.push_back(std::move(crowd));
        }
        // Mechanics, gates and digBudget may be absent, and then keep their defaults; the keys
        // read above with at() are required.
        if (j.contains("mechanics")) l.Mechanics = j.at("mechanics").get<std::vector<std::string>>();
        if (j.contains("gates"))
            for (auto& g : j.at("gates"))
                l.Gates.push_back({g.at("effect").get<std::string>(), g.at("amount").get<int>(),
                                   {g.at("from").at(0).get<int>(), g.at("from").at(1).get<int>()},
                                   {g.at("to").at(0).get<int>(), g.at("to").at(1).get<int>()}});
        // Null is what the writer gives for a negative budget, so it leaves DigBudget at its
        // default.
        if (j.contains("digBudget") && !j.at("digBudget").is_null()) l.DigBudget = j.at("digBudget").get<int>();
        out = std::move(l);
        return true;
    } catch (const std::exception& e) {
        error = std::string("layout: ") + e.what();
        return false;
    }
}

engine::Status WriteReport(const RunReport& report, const std::string& path) {
    // Beside a regular file through a temporary; into a FIFO or device as it is.
    return engine::OutputFile::WriteWhole(path, ReportJson(report));
}

}  // namespace burrow
