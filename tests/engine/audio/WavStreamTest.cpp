// A recording written as it is made: the same bytes as a whole file, streaming
// sizes into a FIFO, and what was there kept when the write fails.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <future>

#include "engine/audio/WavFile.h"
#include "tests/engine/platform/TempDir.h"
#include "tests/support/FileSizeLimit.h"

namespace fs = std::filesystem;
using namespace engine::audio;

namespace {

// A ramp in steps of 37 that wraps at 20000 and is shifted to -10000..9999, so it fits in 16 bits:
// sample 540 is 9980, sample 541 (20017) wraps to -9983. Neighbours differ, so a lost or shifted
// piece shows in a byte comparison.
std::vector<int16_t> tone(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t((i * 37) % 20000 - 10000);
    return s;
}

uint32_t u32(const std::string& b, size_t at) {
    // The cast through uint8_t matters where char is signed: a byte of 0xFF would otherwise widen
    // to 0xFFFFFFFF and overwrite the higher bytes of the sum.
    auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

TEST(WavStream, StreamedInPiecesGivesTheBytesOfTheWholeFile) {
    TempDir dir;
    auto samples = tone(100000);
    auto w = WavStream::Open((dir / "a.wav").string(), 48000, 1);
    ASSERT_TRUE(w) << w.Error();
    for (size_t at = 0; at < samples.size(); at += 800)
        ASSERT_TRUE(w.Value()->Append(samples.data() + at, std::min<size_t>(800, samples.size() - at)));
    EXPECT_FALSE(fs::exists(dir / "a.wav")) << "only a temporary until it is finished";
    ASSERT_TRUE(w.Value()->Finish());
    auto whole = EncodeWav(samples, 48000, 1);
    EXPECT_EQ(ReadFile(dir / "a.wav"), std::string(whole.begin(), whole.end()));
}

TEST(WavStream, IntoAFifoTheSizesSayStreaming) {
    TempDir dir;
    fs::path fifo = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be running first, on its own thread: opening a FIFO for writing waits
    // until someone opens it for reading.
    auto got = std::async(std::launch::async, [&] { return ReadFile(fifo); });
    auto samples = tone(5000);
    ASSERT_TRUE(WriteWav(fifo.string(), samples, 48000, 1));
    std::string b = got.get();
    ASSERT_EQ(b.size(), 44u + 10000u);
    // Offsets 4 and 40 hold the RIFF size and the data size. A pipe cannot be sought back to fill
    // them in, so both stay at all ones.
    EXPECT_EQ(u32(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, 40), 0xFFFFFFFFu);
    auto whole = EncodeWav(samples, 48000, 1);
    EXPECT_EQ(b.substr(44), std::string(whole.begin() + 44, whole.end()));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

TEST(WavStream, AFailedWriteKeepsTheOldRecordingAndFourGibibytesAreTheEnd) {
    TempDir dir;
    fs::path target = dir / "old.wav";
    auto old = EncodeWav(tone(300), 48000, 1);
    WriteFile(target, std::string(old.begin(), old.end()));
    // 200000 samples need 400000 bytes, four times the limit. The lambda gives 4 if the write went
    // through, 0 if it was refused.
    int code = testsupport::ExitCodeWithFileSizeLimit(
        100000, [&] { return WriteWav(target.string(), tone(200000), 48000, 1) ? 4 : 0; });
    ASSERT_GE(code, 0);
    EXPECT_EQ(code, 0) << "the write must fail";
    EXPECT_EQ(ReadFile(target), std::string(old.begin(), old.end())) << "the old file is not emptied";
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.Path)) ++files;
    EXPECT_EQ(files, 1) << "no temporary left";

    // The format's limit, found before a sample of the count is read.
    auto w = WavStream::Open((dir / "long.wav").string(), 48000, 1);
    ASSERT_TRUE(w);
    int16_t one = 0;
    // One 16-bit sample more than the limit holds. Only a single sample stands behind the pointer,
    // so Append must refuse by the count alone.
    EXPECT_FALSE(w.Value()->Append(&one, size_t(kMaxWavDataBytes / 2 + 1)));
    EXPECT_NE(w.Value()->Error().find("4 GiB"), std::string::npos);
    EXPECT_FALSE(w.Value()->Finish());
    EXPECT_FALSE(fs::exists(dir / "long.wav"));
}

}  // namespace
