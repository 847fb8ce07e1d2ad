#pragma once
// Autoplayed levels for the game benchmarks: each run starts from a data folder
// of its own, so one run's stored level and coins never leak into the next.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Cli.h"

inline std::string BenchFreshDataDir() {
    static int n = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("burrow-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    return dir.string();
}

inline burrow::Options BenchAutoplayOptions(int level, const std::string& dataDir, long frames) {
    burrow::Options o;
    o.Headless = true;
    o.Autoplay = true;
    o.Level = level;
    o.DataDir = dataDir;
    o.Frames = frames;
    return o;
}

/// The p-quantile (0..1) of the samples, nearest rank.
inline double BenchPercentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}
