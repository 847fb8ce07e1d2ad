#pragma once
// The random numbers of level authoring: a Mersenne twister seeded and mapped
// to floats and choices as the first level scripts did, so the shipped levels'
// scenery stands where it always stood, and the same seed gives the same
// level on every machine and standard library (no std distributions).

#include <array>
#include <cstdint>
#include <vector>

namespace burrow {

class SketchRandom {
public:
    explicit SketchRandom(uint32_t seed) {
        // The twister's array seeding with the one-word key {seed}.
        init(19650218u);
        size_t i = 1;
        for (size_t k = kN; k; --k) {
            state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + seed;
            if (++i >= kN) state[0] = state[kN - 1], i = 1;
        }
        for (size_t k = kN - 1; k; --k) {
            state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
            if (++i >= kN) state[0] = state[kN - 1], i = 1;
        }
        state[0] = 0x80000000u;
        index = kN;
    }

    uint32_t Bits32() {
        if (index >= kN) twist();
        uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

    /// Uniform in [0, 1), 53 bits.
    double Value() {
        uint32_t a = Bits32() >> 5, b = Bits32() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }

    /// a + (b - a) * Value(): uniform between a and b.
    double Uniform(double a, double b) { return a + (b - a) * Value(); }

    /// Uniform in [0, n), by rejection on the fewest bits that hold n. [Limit: 1 <= n < 2^32]
    uint32_t Below(uint32_t n) {
        int k = 0;
        while (k < 32 && (uint64_t(1) << k) <= n) ++k;
        uint32_t r;
        do r = Bits32() >> (32 - k);
        while (r >= n);
        return r;
    }

    /// Uniform in [lo, hi], both ends included. [Limit: lo <= hi]
    int Between(int lo, int hi) { return lo + int(Below(uint32_t(hi - lo + 1))); }

    template <class T>
    const T& Choice(const std::vector<T>& v) {
        return v[Below(uint32_t(v.size()))];
    }

private:
    static constexpr size_t kN = 624, kM = 397;

    void init(uint32_t s) {
        state[0] = s;
        for (size_t i = 1; i < kN; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + uint32_t(i);
    }

    void twist() {
        for (size_t i = 0; i < kN; ++i) {
            uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % kN] & 0x7fffffffu);
            state[i] = state[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        index = 0;
    }

    std::array<uint32_t, kN> state{};
    size_t index = kN;
};

}  // namespace burrow
