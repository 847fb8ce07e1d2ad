#pragma once
// Easing shared by the screens' small animations.

#include <algorithm>

/// 0 to 1 over t in [0, 1], starting and ending at rest; t outside holds the end.
inline float SmoothStep(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}
