#pragma once
/// @file The game's seedable random numbers: the same seed gives the same
/// sequence on every machine (no std distributions, whose output differs
/// between standard libraries).

#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(uint64_t seed);
    /// Uniform float in [min, max], both ends included.
    static float Range(float min, float max);
    /// Uniform int in [min, max): max itself is never returned; min when max <= min.
    static int Range(int min, int max);
    /// Uniform float in [0, 1).
    static float Value();
    static uint64_t NextBits();

    /// Draws made inside its life do not move the game's sequence: bookkeeping
    /// that draws (the player data's check keys) leaves a run's play as it was.
    class Untouched {
    public:
        Untouched();
        ~Untouched();
        Untouched(const Untouched&) = delete;
        Untouched& operator=(const Untouched&) = delete;

    private:
        uint64_t saved[4];
        bool wasSeeded;
    };
};

/// A second stream for what only shows or sounds (particles, shakes, sound
/// variations): drawing from it never moves the game's own sequence, so a run
/// plays the same with effects or without them. Random::Seed seeds it too.
class ViewRandom {
public:
    /// Uniform float in [min, max], both ends included.
    static float Range(float min, float max);
    /// Uniform float in [0, 1).
    static float Value();
    static uint64_t NextBits();
};

}  // namespace engine
