#pragma once
// The run's frame times for --timing: every frame's milliseconds, their
// median, p99 and maximum, and the frames that took over twice the median
// (the hitches a player feels). A file of its own beside the run's report.
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace burrow {

class FrameTimes {
public:
    /// The frame just made took ms (the window's frame clock, or a headless
    /// frame's wall time); frames are numbered from 1 in the order added.
    void Add(double ms) { times.push_back(ms); }
    size_t Count() const { return times.size(); }
    std::string Json() const;
    /// Through the output-file helper: a regular file is replaced whole or not at all.
    engine::Status Write(const std::string& path) const;

private:
    std::vector<double> times;
};

}  // namespace burrow
