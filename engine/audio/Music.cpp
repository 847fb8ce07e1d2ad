/*
 * Turns Ogg Vorbis bytes held in memory into single mono samples, decoded in small chunks on
 * demand. Opening checks the stream and reads its loop comment before any sample is asked for.
 * After that, Next hands out the current chunk and refills it when it is used up, while Rewind
 * drops it and clears the end mark.
 */
#include "engine/audio/Music.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine::audio {

namespace {
constexpr size_t kChunk = 1024;  // samples decoded per refill
}

Result<std::unique_ptr<MusicStream>> MusicStream::Open(std::vector<uint8_t> data, const std::string& what) {
    using R = Result<std::unique_ptr<MusicStream>>;
    std::unique_ptr<MusicStream> m(new MusicStream);
    // The decoder reads from this buffer for as long as it is open, so the bytes must stay in the
    // object, unchanged.
    m->bytes = std::move(data);
    int error = 0;
    m->vorbis = stb_vorbis_open_memory(m->bytes.data(), int(m->bytes.size()), &error, nullptr);
    // On this and every later failure, m's destructor closes whatever decoder was opened.
    if (!m->vorbis) return R::Fail(what + ": not an Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
    stb_vorbis_info info = stb_vorbis_get_info(m->vorbis);
    if (info.channels != 1)
        return R::Fail(what + ": " + std::to_string(info.channels) + " channels, the game plays mono");
    if (info.sample_rate < 8000 || info.sample_rate > 192000)
        return R::Fail(what + ": sample rate " + std::to_string(info.sample_rate) + " Hz");
    m->rate = int(info.sample_rate);
    m->length = stb_vorbis_stream_length_in_samples(m->vorbis);
    if (m->length == 0) return R::Fail(what + ": no samples");
    stb_vorbis_comment c = stb_vorbis_get_comment(m->vorbis);
    for (int i = 0; i < c.comment_list_length; ++i) m->comments.emplace_back(c.comment_list[i]);
    m->loops = m->Comment("BURROW_LOOP") == "1";
    return m;
}

Result<std::unique_ptr<MusicStream>> MusicStream::Load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return Result<std::unique_ptr<MusicStream>>::Fail(path + ": cannot be read");
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(f), {}};
    return Open(std::move(data), path);
}

MusicStream::~MusicStream() {
    if (vorbis) stb_vorbis_close(vorbis);
}

std::string MusicStream::Comment(std::string_view key) const {
    // The '=' must follow the key directly, so BURROW_LOOP does not match BURROW_LOOPS=1; the
    // first match wins.
    for (const std::string& c : comments)
        if (c.size() > key.size() && c.compare(0, key.size(), key) == 0 && c[key.size()] == '=')
            return c.substr(key.size() + 1);
    return "";
}

void MusicStream::refill() {
    chunk.resize(kChunk);
    at = 0;
    float* channels[1] = {chunk.data()};
    int got = stb_vorbis_get_samples_float(vorbis, 1, channels, int(kChunk));
    // The end shows only as an empty read: 2500 samples come as 1024, 1024, 452, then 0, and only
    // then does a loop seek back.
    if (got <= 0 && loops) {
        stb_vorbis_seek_start(vorbis);
        got = stb_vorbis_get_samples_float(vorbis, 1, channels, int(kChunk));
    }
    chunk.resize(size_t(std::max(got, 0)));
    // Also reached when a loop yields nothing after its seek, so Next cannot refill forever.
    if (chunk.empty()) ended = true;
}

float MusicStream::Next() {
    if (ended) return 0;
    if (at >= chunk.size()) {
        refill();
        if (ended) return 0;
    }
    return chunk[at++];
}

void MusicStream::Rewind() {
    stb_vorbis_seek_start(vorbis);
    chunk.clear();
    at = 0;
    ended = false;
}

}  // namespace engine::audio
