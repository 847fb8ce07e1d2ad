#pragma once
/// @file The game's sound effects, made by code at start-up: every sound is a
/// mono buffer of float samples in [-1, 1] at a given rate. The same call gives
/// the same samples on every machine (the noise is our own generator).

#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

/// One sound, possibly in a few variants that are played in turn so that a
/// repeated sound (the crunch of digging) does not sound like a loop.
struct SoundDef {
    std::string Name;
    std::vector<std::vector<float>> Variants;
    /// How much it lowers the music while it sounds, 0..1: a clash fully; the
    /// patter of feet a little, or the music would pump while a crowd walks;
    /// the bed of wind not at all.
    float Duck = 1;
    /// Made to loop (the ambience): its end runs into its start.
    bool Loops = false;
    /// Part of the soundscape's bed (the wind, the patter of feet) rather than
    /// an effect that answers a moment: in the whole mix, in neither stem.
    bool Bed = false;
};

/// Names of the sounds the game plays, in the order of the one table in
/// Synth.cpp that names each sound and what makes it.
const std::vector<std::string>& SoundNames();

/// Makes the named sound at sampleRate; empty variants for an unknown name.
/// Peaks sit near -12 dBFS (0.25), so a few overlapping voices keep headroom.
SoundDef Synthesize(std::string_view name, int sampleRate);

}  // namespace engine::audio
