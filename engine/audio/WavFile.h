#pragma once
/// @file 16-bit PCM WAV files (RIFF, little-endian).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace engine::audio {

/// The bytes of a WAV file holding interleaved samples.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate, int channels);
/// Writes the file (replacing it); fails with the reason and the path.
Status WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels);

}  // namespace engine::audio
