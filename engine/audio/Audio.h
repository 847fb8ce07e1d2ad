#pragma once
/// @file Sound effects for the game: play a sound by name. The sounds are made
/// by our own code when an output opens (engine/audio/Synth.h); the mix goes
/// to SDL's audio device in a window, or into memory in game time for a WAV
/// file in headless runs. Game code calls Play and never touches SDL.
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

#include "engine/core/Result.h"

namespace engine::audio {

/// Samples per second of every output.
constexpr int kSampleRate = 48000;

/// Starts the named sound at volume [0, 1] and playback rate pitch (1: as
/// made). Safe to call at any time: without an open output, or with the sound
/// switched off (SetGate), it does nothing. Names: "dig", "collect", "clash",
/// "death", "boss_hit", "win", "lose", "click", "buy"; an unknown name is
/// logged once as a warning.
void Play(std::string_view name, float volume = 1.f, float pitch = 1.f);
/// Fades out everything playing (the sound switched off).
void StopAll();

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
