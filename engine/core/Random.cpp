#include "engine/core/Random.h"

namespace engine {

namespace {
// xoshiro256** seeded through splitmix64.
uint64_t state[4];
bool seeded = false;

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    for (auto& s : state) s = splitmix(seed);
    seeded = true;
}

uint64_t Random::NextBits() {
    if (!seeded) Seed(0);
    uint64_t result = rotl(state[1] * 5, 7) * 9;
    uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
}

float Random::Value() { return float(NextBits() >> 40) / float(1 << 24); }

float Random::Range(float min, float max) {
    // 24 random bits over [0, 2^24] so both ends can come out.
    uint64_t r = NextBits() % ((1u << 24) + 1);
    return min + (max - min) * (float(r) / float(1 << 24));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(NextBits() % span));
}

}  // namespace engine
