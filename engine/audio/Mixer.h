#pragma once
/// @file Mixes the voices of playing sounds into 16-bit mono samples. Plain
/// code without a device: the audio callback and the headless recorder both
/// pull from it, so what the speakers play and what a WAV holds are the same.
///
/// Not thread-safe on its own: the owner (engine/audio/Audio.cpp) serialises
/// Play and Mix.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/Synth.h"

namespace engine::audio {

struct MixerOptions {
    int SampleRate = 48000;  ///< [Limit: 8000 .. 192000]
    int MaxVoices = 12;      ///< voices playing at once; [Limit: >= 1]
    int MaxPerSound = 4;     ///< voices of one sound at once (a burst of crunches); [Limit: >= 1]
    float MasterGain = 1;    ///< before the limiter; [Limit: >= 0]
};

class Mixer {
public:
    explicit Mixer(MixerOptions options = {});

    /// Adds (or replaces) a sound with its variants.
    void AddSound(SoundDef sound);
    bool HasSound(std::string_view name) const;

    /// Starts a voice of the named sound (its next variant) at volume [0, 1]
    /// and playback rate `pitch` (1: as made; [Limit: 0.25 .. 4]). When the
    /// voice limit (or the limit per sound) is reached the oldest voice (of
    /// that sound) gives way, faded out over a few milliseconds. False for an
    /// unknown name or a volume of 0.
    bool Play(std::string_view name, float volume = 1, float pitch = 1);
    /// Fades every voice out (the sound switched off).
    void StopAll();
    /// Silence at once and every counter back to its start (variants, the
    /// limiter): the same calls then give the same samples again.
    void Reset();
    /// Writes `frames` mono samples; silence where nothing plays. The sum
    /// passes a soft limiter, so overlapping voices never clip.
    void Mix(int16_t* out, size_t frames);

    /// Voices playing on, not counting those fading out.
    int ActiveVoices() const;
    int SampleRate() const { return options.SampleRate; }
    const MixerOptions& Options() const { return options; }

    /// The limiter's curve: unchanged below the knee (-6 dBFS), bending
    /// smoothly towards (and never reaching) full scale above it.
    static float Limit(float x);

private:
    struct Voice {
        const std::vector<float>* Samples = nullptr;
        std::string Name;
        double Position = 0;  // in samples of the sound
        float Rate = 1, Gain = 1;
        int FadeLeft = -1;  // > 0: fading out, samples left; -1: not fading
        uint64_t Started = 0;
        bool Active = false;
    };
    struct Bank {
        std::vector<std::vector<float>> Variants;
        size_t Next = 0;
    };
    Voice* freeVoice(std::string_view name);
    void fadeOut(Voice& v);

    MixerOptions options;
    std::unordered_map<std::string, Bank> sounds;
    std::vector<Voice> voices;
    std::vector<float> scratch;
    uint64_t started = 0;
    int fadeSamples;
    float envelope = 0, release = 0;  // the limiter's peak follower
};

}  // namespace engine::audio
