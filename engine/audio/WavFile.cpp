/*
 * Builds a complete 16-bit PCM WAV image in memory and writes it out in one go. EncodeWav appends
 * the 44-byte header and then the samples through small helpers that put numbers low byte first
 * whatever the host's byte order; WriteWav adds the file handling.
 */
#include "engine/audio/WavFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine::audio {

namespace {
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate, int channels) {
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // This size leaves out the tag and itself: the remaining 36 header bytes plus the data, so 100
    // mono samples give 236.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, uint16_t(channels));
    put32(b, uint32_t(sampleRate));
    put32(b, uint32_t(sampleRate * channels * 2));
    put16(b, uint16_t(channels * 2));
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

Status WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels) {
    std::vector<uint8_t> bytes = EncodeWav(samples, sampleRate, channels);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Status::Fail("cannot write " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is evaluated first so that the file is closed even after a short write. Its result
    // counts because buffered bytes may reach the disk only there.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return Status::Fail("cannot write " + path + ": " + std::strerror(errno));
    return {};
}

}  // namespace engine::audio
