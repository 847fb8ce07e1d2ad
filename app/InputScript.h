#pragma once
// A scripted pointer for headless runs: samples {t, x, y, down}, each holding
// until the next one.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace burrow {

struct PointerSample {
    double T = 0;
    float X = 0, Y = 0;
    bool Down = false;
};

class InputScript {
public:
    /// Reads a JSON list of {"t": seconds, "x": px, "y": px (from the bottom), "down": bool};
    /// t must not decrease. Errors name the file and the sample.
    static engine::Result<InputScript> Load(const std::string& path);
    static engine::Result<InputScript> Parse(const std::string& text, const std::string& label);

    /// The sample in force at time t (before the first: pointer up at the first position).
    PointerSample At(double t) const;
    const std::vector<PointerSample>& Samples() const { return samples; }

private:
    std::vector<PointerSample> samples;
};

}  // namespace burrow
