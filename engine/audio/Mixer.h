#pragma once
/// @file Mixes the voices of playing sounds and the music into 16-bit mono
/// samples. Plain code without a device: the audio callback and the headless
/// recorder both pull from it, so what the speakers play and what a WAV holds
/// are the same. The music is decoded as it is mixed (engine/audio/Music.h),
/// a buffer's worth per call, and ducks under the effects.
///
/// Not thread-safe on its own: the owner (engine/audio/Audio.cpp) serialises
/// Play and Mix.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/Music.h"
#include "engine/audio/Synth.h"

namespace engine::audio {

struct MixerOptions {
    int SampleRate = 48000;   ///< [Limit: 8000 .. 192000]
    int MaxVoices = 12;       ///< voices playing at once; [Limit: >= 1]
    int MaxPerSound = 4;      ///< voices of one sound at once (a burst of crunches); [Limit: >= 1]
    float MasterGain = 1;     ///< before the limiter; [Limit: >= 0]
    float EffectsGain = 1.4f;  ///< the sound effects' level over the music; [Limit: >= 0]
    float MusicGain = 0.4f;    ///< the music's level under the effects; [Limit: >= 0]
    float DuckFloor = 0.3f;    ///< the music's gain at the deepest duck (-10.5 dB); [Limit: 0 .. 1]
};

/// What a mix holds: everything, or one part alone for measuring: the music
/// (still ducked by the effects it leaves out) or the sound effects (without
/// the bed of wind and footsteps, which only the whole mix holds).
enum class Stem { All, Music, Effects };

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

    /// A looping sound held at `volume` (the ambience): it starts at the first
    /// call, follows later volumes smoothly and fades out at 0.
    void SetLoop(std::string_view name, float volume);

    /// Adds (or replaces) a piece of music.
    void AddMusic(std::string name, std::unique_ptr<MusicStream> stream);
    bool HasMusic(std::string_view name) const;
    /// The piece that should play now: a new name starts it from its start
    /// and fades the one before out over `fadeSeconds` (so the play loop
    /// fades into the win jingle); the name playing already changes nothing,
    /// and a piece that has ended stays silent. "" fades the music out.
    void SetMusic(std::string_view name, float fadeSeconds = 0.8f);
    /// The piece last asked for ("" for none).
    const std::string& Music() const { return musicName; }
    /// The music switched on or off; it fades either way.
    void SetMusicOn(bool on);
    /// What Mix writes (everything unless measuring).
    void SetStem(Stem stem) { stemOut = stem; }
    /// The music's duck now: 1 with no effect sounding, down to DuckFloor.
    float Duck() const { return duck; }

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
        float Target = 1;  // a loop's gain follows it
        float Duck = 1;  // how much it ducks the music
        bool Active = false, Loop = false, Bed = false;
    };
    struct Bank {
        std::vector<std::vector<float>> Variants;
        size_t Next = 0;
        float Duck = 1;
        bool Bed = false;
    };
    // One playing piece; two decks let one fade out while the next starts.
    struct Deck {
        MusicStream* Stream = nullptr;
        std::string Name;
        float Gain = 0, Target = 0, Step = 0;  // Step: gain per sample towards Target
        double Phase = 0;                      // between A and B, in source samples
        float A = 0, B = 0;
        bool Active = false;
    };
    Voice* freeVoice(std::string_view name);
    void fadeOut(Voice& v);
    float mixMusic();
    float delayed(float effects);

    MixerOptions options;
    std::unordered_map<std::string, Bank> sounds;
    std::vector<Voice> voices;
    std::vector<float> scratch, ducking;
    std::vector<float> delayLine;  // the effects on their way out, for the duck's lookahead
    size_t delayAt = 0;
    std::unordered_map<std::string, std::unique_ptr<MusicStream>> music;
    Deck decks[2];
    std::string musicName;
    float musicOn = 1, musicOnTarget = 1, duck = 1, duckEnvelope = 0;
    Stem stemOut = Stem::All;
    uint64_t started = 0;
    int fadeSamples;
    float envelope = 0, release = 0;  // the limiter's peak follower
};

}  // namespace engine::audio
