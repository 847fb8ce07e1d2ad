#pragma once
/// @file 16-bit PCM WAV files (RIFF, little-endian), written whole or streamed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Result.h"

namespace engine::audio {

/// The most sample bytes a WAV file can hold: its sizes are 32-bit.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

/// The bytes of a WAV file holding interleaved samples.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate, int channels);
/// Writes the file; what was at the path stays until the whole file is
/// written (see OutputFile). Fails with the reason and the path.
Status WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels);

/// A WAV file written as the samples come: the header first, the sizes
/// patched at the end. A target that cannot be rewritten (a FIFO, a device)
/// gets the streaming sizes 0xFFFFFFFF instead.
class WavStream {
public:
    static Result<std::unique_ptr<WavStream>> Open(const std::string& path, int sampleRate, int channels);
    /// Appends samples; false once a write failed or the file would pass the
    /// format's 4 GiB (Error() says which).
    bool Append(const int16_t* samples, size_t count);
    /// Writes the sizes and commits the file.
    Status Finish();
    uint64_t DataBytes() const { return dataBytes; }
    const std::string& Error() const { return error; }

private:
    explicit WavStream(OutputFile f) : file(std::move(f)) {}
    bool flush();

    OutputFile file;
    std::vector<uint8_t> buffer;
    uint64_t dataBytes = 0;
    std::string error;
};

}  // namespace engine::audio
