#pragma once
/// @file Whole-number sums held at the int limits.

#include <climits>

namespace engine {

/// a + b, held at INT_MIN or INT_MAX instead of overflowing: counts read from
/// the player's store may sit at a limit, and the next one must stay defined.
constexpr int AddClamped(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

}  // namespace engine
