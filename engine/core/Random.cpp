/*
 * Advances two separate generator states, one for the game and one for views, and turns their
 * 64-bit outputs into floats and ints. Random::Seed fills both, and the first draw from either one
 * seeds both with 0 if nothing has yet.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
// xoshiro256** seeded through splitmix64; one state for the game, one for views.
uint64_t state[4], viewState[4];
bool seeded = false;

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must stay within 1..63, since shifting by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t next(uint64_t* s) {
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
float toValue(uint64_t bits) { return float(bits >> 40) / float(1 << 24); }

float toRange(uint64_t bits, float min, float max) {
    // 24 random bits over [0, 2^24] so both ends can come out.
    uint64_t r = bits % ((1u << 24) + 1);
    return min + (max - min) * (float(r) / float(1 << 24));
}
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t view = seed ^ 0x243f6a8885a308d3ULL;
    for (auto& s : state) s = splitmix(seed);
    for (auto& s : viewState) s = splitmix(view);
    seeded = true;
}

Random::Untouched::Untouched() : wasSeeded(seeded) {
    for (int i = 0; i < 4; ++i) saved[i] = state[i];
}

Random::Untouched::~Untouched() {
    for (int i = 0; i < 4; ++i) state[i] = saved[i];
    // If the first seeding happened inside the scope, the next draw seeds again.
    seeded = wasSeeded;
}

uint64_t Random::NextBits() {
    if (!seeded) Seed(0);
    return next(state);
}

float Random::Value() { return toValue(NextBits()); }

float Random::Range(float min, float max) { return toRange(NextBits(), min, max); }

uint64_t ViewRandom::NextBits() {
    if (!seeded) Random::Seed(0);
    return next(viewState);
}

float ViewRandom::Value() { return toValue(NextBits()); }

float ViewRandom::Range(float min, float max) { return toRange(NextBits(), min, max); }

int Random::Range(int min, int max) {
    // An empty range returns without drawing, so the sequence does not advance.
    if (max <= min) return min;
    // Widening first avoids int overflow: -2147483648 to 2147483647 spans 4294967295.
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(NextBits() % span));
}

}  // namespace engine
