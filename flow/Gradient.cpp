/*
 * Blends two gradients by sampling both at their gathered key times and mixing the two colours
 * found there. The shorter functions all end in the five-argument Lerp and differ only in its
 * flags, which decide whose key times are gathered.
 */
#include "flow/Gradient.h"

#include <algorithm>
#include <vector>

using engine::Color;
using engine::ui::GradientAlphaKey;
using engine::ui::GradientColorKey;

namespace Util {

engine::ui::Gradient Gradient::Lerp(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t) {
    return Lerp(a, b, t, false, false);
}

engine::ui::Gradient Gradient::LerpNoAlpha(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t) {
    return Lerp(a, b, t, true, false);
}

engine::ui::Gradient Gradient::LerpNoColor(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t) {
    return Lerp(a, b, t, false, true);
}

engine::ui::Gradient Gradient::Lerp(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t, bool noAlpha,
                                    bool noColor) {
    std::vector<float> times;
    auto add = [&](float s) {
        // Times are compared exactly, so two that differ by a rounding error both stay.
        if (std::find(times.begin(), times.end(), s) == times.end()) times.push_back(s);
    };
    if (!noColor) {
        for (auto& k : a.ColorKeys()) add(k.Time);
        for (auto& k : b.ColorKeys()) add(k.Time);
    }
    if (!noAlpha) {
        for (auto& k : a.AlphaKeys()) add(k.Time);
        for (auto& k : b.AlphaKeys()) add(k.Time);
    }

    // Outside 0 to 1 the result is a or b in full.
    float f = std::clamp(t, 0.0f, 1.0f);
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    colors.reserve(times.size());
    alphas.reserve(times.size());
    for (float s : times) {
        Color c = Color::Lerp(a.Evaluate(s), b.Evaluate(s), f);
        // The colour key is made opaque because the blended alpha travels in its own key at the
        // same time.
        colors.push_back({Color{c.r, c.g, c.b, 1}, s});
        alphas.push_back({c.a, s});
    }
    return engine::ui::Gradient(std::move(colors), std::move(alphas));
}

}  // namespace Util
