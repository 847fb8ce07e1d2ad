#pragma once
/// @file Sound for the game: play a sound by name, hold a looping bed, name
/// the music that should play. The sounds are made by our own code when an
/// output opens (engine/audio/Synth.h); the music is our own renders, decoded
/// as they play (engine/audio/Music.h). The mix goes to SDL's audio device in
/// a window, or into memory in game time for a WAV file in headless runs.
/// Game code calls these and never touches SDL.
///
/// @code
///   engine::audio::Play("collect");
///   engine::audio::Play("dig", 0.6f, 1.1f);   // quieter, a little higher
/// @endcode
///
/// Everything here runs on the game's thread; the device's callback takes the
/// mixer under a lock of its own.

#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/Mixer.h"
#include "engine/core/Result.h"

namespace engine::audio {

/// Samples per second of every output.
constexpr int kSampleRate = 48000;

/// Starts the named sound at volume [0, 1] and playback rate pitch (1: as
/// made). Safe to call at any time: without an open output, or with the sound
/// switched off (SetGate), it does nothing. The names are SoundNames()
/// (engine/audio/Synth.h); an unknown name is logged once as a warning, and
/// a test checks every name the game's code plays.
void Play(std::string_view name, float volume = 1.f, float pitch = 1.f);
/// Fades out everything playing (the sound switched off).
void StopAll();

/// A looping sound (the ambience) held at volume [0, 1], eased from the last
/// call's; 0 fades it out. Silent with the sound switched off.
void SetLoop(std::string_view name, float volume);

/// Loads every NAME.ogg of `dir` as the music NAME (content/music). Call it
/// before an output opens; a file that does not decode is named in the error
/// and left out, the others still load.
Status LoadMusic(const std::string& dir);
/// The music that should play now, asked for every frame by the game's
/// view: a new name fades into it, the same name plays on. Silent while the
/// sound or the music is switched off.
void SetMusic(std::string_view name);
/// The player's music setting, asked at every SetMusic (null: on).
void SetMusicGate(std::function<bool()> musicOn);
/// Whether a piece of that name was loaded.
bool HasMusic(std::string_view name);
/// Measuring: what the output holds from now on (everything by default).
void SetStem(Stem stem);

/// The player's sound setting, asked afresh before every sound (null: on).
void SetGate(std::function<bool()> soundOn);
/// What the gate says now.
bool SoundOn();

/// Opens the default audio device and starts playing; fails with SDL's reason
/// (no device: the game plays on silently).
Status OpenDevice();
void CloseDevice();
bool DeviceOpen();
/// Holds the device's output (the app in the background) or lets it go on.
void SetPaused(bool paused);
bool Paused();

/// Headless: from now on the mix is kept in memory, advanced in game time
/// by AdvanceRecording. Drops what was playing and recorded before.
void BeginRecording();
/// Mixes `seconds` of game time (fractions of a sample carry over).
void AdvanceRecording(float seconds);
/// Writes what was recorded as a 16-bit mono WAV at kSampleRate.
Status WriteRecording(const std::string& path);
/// From now on the recording goes to a WAV file as it is mixed, not to
/// memory (what was kept so far first); FinishRecording completes the file.
Status StreamRecordingTo(const std::string& path);
/// Writes the streamed file's sizes and commits it; the error says what failed.
Status FinishRecording();
/// Stops recording and frees what was kept.
void EndRecording();
bool Recording();

/// Called for every sound that passes the gate, with its name and volume
/// (tests; null to remove). Runs inside Play.
void SetObserver(std::function<void(std::string_view name, float volume)> observer);

}  // namespace engine::audio
