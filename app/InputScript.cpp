/*
 * Turns a JSON list of pointer samples into a vector ordered by time and answers which sample
 * holds at a given moment. Load reads the text and hands it to Parse, which fails on the first bad
 * sample instead of skipping it. At finds its answer by binary search, so it relies on Parse
 * having refused a time that goes backwards.
 */
#include "app/InputScript.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"

namespace burrow {

using engine::Result;

Result<InputScript> InputScript::Load(const std::string& path) {
    // Hours of recorded pointer fit in a few megabytes; a FIFO, a device or
    // a huge file is refused before it is read.
    constexpr uint64_t kMaxBytes = 64ull << 20;
    auto text = engine::ReadRegularFile(path, kMaxBytes);
    if (!text) return Result<InputScript>::Fail(text.Error());
    return Parse(text.Value(), path);
}

Result<InputScript> InputScript::Parse(const std::string& text, const std::string& label) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return Result<InputScript>::Fail(label + ": not valid JSON: " + e.what());
    }
    if (!doc.is_array()) return Result<InputScript>::Fail(label + ": expected a list of {t, x, y, down}");
    InputScript script;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& s = doc[i];
        std::string where = label + ": sample " + std::to_string(i) + ": ";
        if (!s.is_object()) return Result<InputScript>::Fail(where + "expected {t, x, y, down}");
        PointerSample p;
        for (const char* key : {"t", "x", "y"}) {
            if (!s.contains(key) || !s[key].is_number() || !std::isfinite(s[key].get<double>()))
                return Result<InputScript>::Fail(where + "\"" + key + "\" must be a number");
        }
        if (!s.contains("down") || !s["down"].is_boolean())
            return Result<InputScript>::Fail(where + "\"down\" must be true or false");
        // An extra or misspelt key fails the load instead of being ignored.
        for (auto& [key, value] : s.items())
            if (key != "t" && key != "x" && key != "y" && key != "down")
                return Result<InputScript>::Fail(where + "unknown key '" + key + "'");
        p.T = s["t"].get<double>();
        p.X = s["x"].get<float>();
        p.Y = s["y"].get<float>();
        p.Down = s["down"].get<bool>();
        if (p.T < 0) return Result<InputScript>::Fail(where + "\"t\" must not be negative");
        // Equal times are accepted: of two samples at t = 1, At(1) gives the later one.
        if (!script.samples.empty() && p.T < script.samples.back().T)
            return Result<InputScript>::Fail(where + "\"t\" goes back in time");
        script.samples.push_back(p);
    }
    return script;
}

PointerSample InputScript::At(double t) const {
    if (samples.empty()) return {};
    PointerSample current = samples.front();
    if (t < current.T) {
        current.Down = false;
        return current;
    }
    // Samples are sorted: the last one not after t holds.
    size_t lo = 0, hi = samples.size();
    // Throughout, samples[lo] is not after t, and hi is either the end or a sample after t. With
    // times 0, 1, 2 and t = 1.5, lo moves to 1, hi to 2, and sample 1 is the answer.
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (samples[mid].T <= t) lo = mid;
        else hi = mid;
    }
    return samples[lo];
}

}  // namespace burrow
