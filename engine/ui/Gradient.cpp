/*
 * Samples a colour gradient by running one templated routine twice, over the colour keys and over
 * the alpha keys, so the two lists may differ in length and times. Each call sorts pointers to the
 * keys, which leaves the stored order untouched.
 */
#include "engine/ui/Gradient.h"

#include <algorithm>

namespace engine::ui {

namespace {

// Linear between the keys around t (in time order), held outside them.
template <class Key, class V, class Get>
V sample(const std::vector<Key>& keys, float t, V none, Get get) {
    if (keys.empty()) return none;
    std::vector<const Key*> sorted;
    sorted.reserve(keys.size());
    for (auto& k : keys) sorted.push_back(&k);
    // Stability matters for keys that share a time: with red then blue at 0.5, t = 0.5 still gives
    // red and anything later starts from blue, a hard step.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Time < b->Time; });
    if (t <= sorted.front()->Time) return get(*sorted.front());
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Key& a = *sorted[i - 1];
        const Key& b = *sorted[i];
        if (t <= b.Time) {
            float span = b.Time - a.Time;
            // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25.
            float f = span > 0 ? (t - a.Time) / span : 1;
            V va = get(a), vb = get(b);
            return va + (vb - va) * f;
        }
    }
    return get(*sorted.back());
}

struct Rgb {
    float r, g, b;
    Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(Rgb o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
};

}  // namespace

Color Gradient::Evaluate(float t) const {
    Rgb c = sample(colorKeys, t, Rgb{1, 1, 1}, [](const GradientColorKey& k) {
        return Rgb{k.Value.r, k.Value.g, k.Value.b};
    });
    float a = sample(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.Alpha; });
    return {c.r, c.g, c.b, a};
}

}  // namespace engine::ui
