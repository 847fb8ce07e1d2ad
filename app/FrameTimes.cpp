#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Files.h"

namespace burrow {

namespace {
// Microseconds are all a frame time needs; fixed notation keeps the file plain.
std::string ms(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(v) ? v : 0.0);
    return buf;
}
}  // namespace

std::string FrameTimes::Json() const {
    // Figured from the times as written (to the microsecond), so that what a
    // reader recomputes from `frameMs` agrees with the file's own figures.
    std::vector<double> written(times.size());
    for (size_t i = 0; i < times.size(); ++i)
        written[i] = std::isfinite(times[i]) ? std::round(times[i] * 1000) / 1000 : 0.0;
    std::vector<double> sorted = written;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: a value some frame really took.
    auto rank = [&](double q) {
        if (sorted.empty()) return 0.0;
        size_t k = size_t(std::ceil(q * double(sorted.size())));
        return sorted[std::clamp<size_t>(k, 1, sorted.size()) - 1];
    };
    const double median = rank(0.5);
    std::string out = "{\n  \"frames\": " + std::to_string(times.size()) + ",\n  \"medianFrameMs\": " + ms(median) +
                      ",\n  \"p99FrameMs\": " + ms(rank(0.99)) +
                      ",\n  \"maxFrameMs\": " + ms(sorted.empty() ? 0.0 : sorted.back()) + ",\n  \"slowFrames\": [";
    bool any = false;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!(written[i] > 2 * median)) continue;
        out += std::string(any ? "," : "") + "\n    {\"frame\": " + std::to_string(i + 1) + ", \"ms\": " + ms(written[i]) + "}";
        any = true;
    }
    out += any ? "\n  ],\n  \"frameMs\": [" : "],\n  \"frameMs\": [";
    for (size_t i = 0; i < times.size(); ++i) out += (i ? (i % 20 ? ", " : ",\n    ") : "\n    ") + ms(written[i]);
    out += times.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

engine::Status FrameTimes::Write(const std::string& path) const { return engine::OutputFile::WriteWhole(path, Json()); }

}  // namespace burrow
