/*
 * Builds 16-bit PCM WAV data, either as one byte vector or through a buffered stream. Both ways
 * share one header builder. The stream starts its buffer with the header, writes the buffer out
 * each time it fills, and at the end overwrites the two size fields if the target is seekable. The
 * first failure is kept in error, which stops further appends and makes Finish abandon the file.
 */
#include "engine/audio/WavFile.h"

namespace engine::audio {

namespace {
// Shifts rather than copies memory, so the low byte comes first on any host: 0x01020304 gives 04
// 03 02 01.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// The 44-byte header; riffSize and dataSize as given.
std::vector<uint8_t> header(uint32_t riffSize, uint32_t dataSize, int sampleRate, int channels) {
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    put32(b, riffSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, uint16_t(channels));
    put32(b, uint32_t(sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32(b, uint32_t(sampleRate * channels * 2));
    put16(b, uint16_t(channels * 2));
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    return b;
}

constexpr size_t kBufferBytes = 1 << 16;
}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate, int channels) {
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> b = header(36 + dataBytes, dataBytes, sampleRate, channels);
    b.reserve(44 + dataBytes);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

Status WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels) {
    auto out = WavStream::Open(path, sampleRate, channels);
    if (!out) return Status::Fail(out.Error());
    // The result can be dropped here because Finish returns the error that Append stored.
    out.Value()->Append(samples.data(), samples.size());
    return out.Value()->Finish();
}

Result<std::unique_ptr<WavStream>> WavStream::Open(const std::string& path, int sampleRate, int channels) {
    using R = Result<std::unique_ptr<WavStream>>;
    auto f = OutputFile::Open(path);
    if (!f) return R::Fail(f.Error());
    std::unique_ptr<WavStream> w(new WavStream(std::move(f.Value())));
    // Sizes are patched at the end where the file allows it; a stream that
    // cannot be rewritten says "as long as it goes on".
    uint32_t unknown = w->file.Seekable() ? 0 : 0xFFFFFFFFu;
    w->buffer = header(unknown, unknown, sampleRate, channels);
    w->buffer.reserve(kBufferBytes);
    return w;
}

bool WavStream::flush() {
    if (buffer.empty()) return true;
    bool ok = file.Write(buffer.data(), buffer.size());
    // Dropped even after a failed write, so the bytes are not tried again; clear() keeps the
    // capacity for the next fill.
    buffer.clear();
    if (!ok && error.empty()) error = file.Error();
    return ok;
}

bool WavStream::Append(const int16_t* samples, size_t count) {
    if (!error.empty()) return false;
    // Tested for the whole call before a sample is buffered, so a refused call adds nothing. The
    // limit leaves room for 36 + dataBytes to fit in 32 bits.
    if (dataBytes + uint64_t(count) * 2 > kMaxWavDataBytes) {
        error = "cannot write " + file.Path() + ": the recording would pass the 4 GiB a WAV file can hold";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        put16(buffer, uint16_t(samples[i]));
        if (buffer.size() >= kBufferBytes && !flush()) return false;
    }
    dataBytes += uint64_t(count) * 2;
    return true;
}

Status WavStream::Finish() {
    // Must precede the patching: in a short recording the header is still only in the buffer.
    if (error.empty()) flush();
    if (error.empty() && file.Seekable()) {
        std::vector<uint8_t> riff, data;
        // 36 is the header's 44 bytes less the first 8, so 1000 samples give 2036 at offset 4 and
        // 2000 at offset 40.
        put32(riff, uint32_t(36 + dataBytes));
        put32(data, uint32_t(dataBytes));
        if (!file.WriteAt(4, riff.data(), 4) || !file.WriteAt(40, data.data(), 4)) error = file.Error();
    }
    if (!error.empty()) {
        file.Abandon();  // what was at the path stays
        return Status::Fail(error);
    }
    return file.Commit();
}

}  // namespace engine::audio
