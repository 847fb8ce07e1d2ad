#pragma once
/// @file One piece of music, decoded bit by bit as it plays from Ogg Vorbis
/// bytes kept in memory (the game's own renders under content/music). The
/// decoder is stb_vorbis from Debian's libstb: the same bytes give the same
/// samples however the reads are cut up, so recordings stay repeatable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

struct stb_vorbis;

namespace engine::audio {

class MusicStream {
public:
    /// Opens mono Ogg Vorbis bytes; `what` names them in errors (a path).
    /// A stream whose comment says BURROW_LOOP=1 starts again at its end.
    [[nodiscard]] static Result<std::unique_ptr<MusicStream>> Open(std::vector<uint8_t> bytes, const std::string& what);
    /// Reads and opens a file.
    [[nodiscard]] static Result<std::unique_ptr<MusicStream>> Load(const std::string& path);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    int SampleRate() const { return rate; }
    bool Loops() const { return loops; }
    /// Samples in one pass of the piece.
    size_t Length() const { return length; }
    /// The value of a Vorbis comment KEY=value ("" when absent).
    std::string Comment(std::string_view key) const;

    /// Decodes the next sample; a piece that does not loop gives 0 after its
    /// end (Ended() then says so).
    float Next();
    bool Ended() const { return ended; }
    /// Back to the first sample.
    void Rewind();

private:
    MusicStream() = default;
    void refill();

    std::vector<uint8_t> bytes;
    stb_vorbis* vorbis = nullptr;
    int rate = 0;
    size_t length = 0;
    bool loops = false, ended = false;
    std::vector<std::string> comments;
    // Decoded a little ahead: at most one Vorbis frame's worth at a time.
    std::vector<float> chunk;
    size_t at = 0;
};

}  // namespace engine::audio
