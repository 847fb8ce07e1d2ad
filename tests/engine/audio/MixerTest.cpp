#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"
#include "tests/engine/platform/TempDir.h"

using namespace engine::audio;

namespace {

// A full-scale square wave: the worst case for the limiter.
SoundDef loud(const std::string& name, float seconds = 1) {
    // The sign flips every 40 samples at 48 kHz, so one period is 80 samples, or 600 Hz.
    std::vector<float> s(size_t(seconds * 48000));
    for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 40) % 2 ? 1.f : -1.f;
    return {name, {s}};
}

// Mixes mono frames and returns them. Voices advance by that many frames, so a second call carries
// on where the first ended.
std::vector<int16_t> mix(Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames);
    m.Mix(out.data(), out.size());
    return out;
}

// Samples are widened to int because the magnitude of -32768 does not fit in 16 bits.
int peak(const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(int(x)));
    return p;
}

}  // namespace

TEST(MixerTest, VoiceLimitsHoldAndTheOldestGivesWay) {
    // Four voices in all, and at most two of one sound.
    Mixer m({48000, 4, 2, 1});
    m.AddSound(loud("a"));
    m.AddSound(loud("b"));
    // Ten plays meet four voices and each is still accepted: a full mixer makes room instead of
    // refusing.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(m.Play(i % 2 ? "a" : "b"));
    EXPECT_LE(m.ActiveVoices(), 4);
    mix(m, 480);  // the voices that gave way have faded out after 4 ms
    EXPECT_LE(m.ActiveVoices(), 4);

    // One sound alone never takes more than its share, even with slots free.
    Mixer one({48000, 8, 2, 1});
    one.AddSound(loud("a"));
    for (int i = 0; i < 5; ++i) one.Play("a");
    mix(one, 480);
    EXPECT_EQ(one.ActiveVoices(), 2);

    EXPECT_FALSE(m.Play("nothing"));
    EXPECT_FALSE(m.Play("a", 0));
}

TEST(MixerTest, ManyLoudVoicesNeverClip) {
    Mixer m({48000, 12, 12, 1});
    m.AddSound(loud("a"));
    // Twelve full-scale voices can add up to many times what 16 bits hold, so only the limiter
    // keeps the peak below 32767.
    for (int i = 0; i < 12; ++i) m.Play("a", 1, 1 + 0.01f * float(i));
    auto out = mix(m, 4800);
    EXPECT_LT(peak(out), 32767);
    EXPECT_GT(peak(out), 16000);  // loud, just not clipped
    // The curve: untouched below the knee, monotonic and below full scale above it.
    struct {
        // Each input has a range for its result. Equal bounds demand the exact value, as for 0.3,
        // while 2 may land anywhere from 0.8 to 0.95.
        float in, lo, hi;
    } cases[] = {{0, 0, 0},        {0.3f, 0.3f, 0.3f}, {-0.5f, -0.5f, -0.5f}, {0.8f, 0.65f, 0.8f},
                 {2, 0.8f, 0.95f}, {100, 0.99f, 1},    {-100, -1, -0.99f}};
    for (auto c : cases) {
        float y = Mixer::Limit(c.in);
        EXPECT_GE(y, c.lo) << c.in;
        EXPECT_LE(y, c.hi) << c.in;
        EXPECT_LT(std::fabs(y), 1.f) << c.in;
    }
    // Steps of 0.01 cross the knee, so a dip where the curve changes shape would show.
    for (float x = 0; x < 4; x += 0.01f) EXPECT_LE(Mixer::Limit(x), Mixer::Limit(x + 0.01f));
}

TEST(MixerTest, VoicesThatGiveWayFadeInsteadOfClicking) {
    // A steady tone, then a burst of new voices that takes its slot.
    Mixer m({48000, 2, 2, 1});
    // A constant signal has no steps of its own, so a jump in the output can only come from the
    // mixer changing the gain.
    m.AddSound({"dc", {std::vector<float>(48000, 0.3f)}});
    m.AddSound({"quiet", {std::vector<float>(48000, 0.f)}});
    m.Play("dc");
    mix(m, 100);
    // Six silent plays against two slots push the tone out. They add nothing to the mix, so the
    // output is the tone's fade alone.
    for (int i = 0; i < 6; ++i) m.Play("quiet");
    auto out = mix(m, 400);
    // 0.3 of full scale is about 9830. A hard cut would be one step of that size, while an even
    // fade over 4 ms, 192 samples, takes about 51 a sample.
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(std::abs(out[i] - out[i - 1]), 200) << i;
    EXPECT_EQ(out.back(), 0);
    EXPECT_EQ(m.ActiveVoices(), 2);
}

TEST(MixerTest, StoppedVoicesFadeInsteadOfClicking) {
    Mixer m({48000, 4, 4, 1});
    m.AddSound({"dc", {std::vector<float>(48000, 0.4f)}});
    m.Play("dc");
    mix(m, 100);
    // The voice may not vanish at once: it ramps down during the next mix and has given up its
    // slot by the end of it.
    m.StopAll();
    auto out = mix(m, 400);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(std::abs(out[i] - out[i - 1]), 200) << i;
    EXPECT_EQ(out.back(), 0);
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(SynthTest, EverySoundIsQuietAtItsEdgesAndTheSameEachTime) {
    for (const std::string& name : SoundNames()) {
        SoundDef a = Synthesize(name, 48000), b = Synthesize(name, 48000);
        ASSERT_FALSE(a.Variants.empty()) << name;
        EXPECT_EQ(a.Variants, b.Variants) << name;
        for (const auto& s : a.Variants) {
            ASSERT_GT(s.size(), 1000u) << name;
            float p = 0;
            for (float x : s) {
                ASSERT_TRUE(std::isfinite(x)) << name;
                p = std::max(p, std::fabs(x));
            }
            // Peaks near -12 dBFS: audible, with room for a few at once.
            EXPECT_GT(p, 0.15f) << name;
            EXPECT_LT(p, 0.3f) << name;
            if (a.Loops) {
                // A loop's end runs into its start: no step at the wrap.
                EXPECT_LT(std::fabs(s.back() - s.front()), 0.01f) << name;
            } else {
                EXPECT_LT(std::fabs(s.front()), 0.01f) << name;
                EXPECT_LT(std::fabs(s.back()), 0.01f) << name;
            }
        }
        for (size_t v = 1; v < a.Variants.size(); ++v) EXPECT_NE(a.Variants[v], a.Variants[0]) << name << " " << v;
    }
    EXPECT_TRUE(Synthesize("no such sound", 48000).Variants.empty());
}

// A long fight's clashes are not one tone: their variants ring at places
// well apart (measured by how often the first 60 ms cross zero).
TEST(SynthTest, ClashVariantsDifferInTimbre) {
    SoundDef clash = Synthesize("clash", 48000);
    ASSERT_GE(clash.Variants.size(), 4u);
    double low = 1e9, high = 0;
    for (const auto& s : clash.Variants) {
        int crossings = 0;
        for (size_t i = 1; i < 2880 && i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
        low = std::min(low, double(crossings));
        high = std::max(high, double(crossings));
    }
    EXPECT_GT(high / low, 1.15) << "the brightest variant against the dullest";
}

// The game names its sounds by literal at each call of audio::Play: every
// such name in the game's code must be one the synthesiser makes, so a typo
// or a sound missing from the table fails here instead of playing nothing.
TEST(SynthTest, EveryNameTheGamePlaysIsMade) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(BURROW_CONTENT_DIR).parent_path();
    // The first argument, a literal or a choice of literals (won ? "win" : "lose").
    const std::regex call(R"re(audio::Play\(([^,;)]*))re"), literal(R"re("([^"]*)")re");
    std::set<std::string> played;
    // The game's own folders only: not the tests, the benchmarks or build trees
    // (whose files come and go while other tests run).
    std::vector<fs::path> files;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name == "tests" || name == "bench" || name.rfind("build", 0) == 0 || name[0] == '.')
            continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path()))
            if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
                files.push_back(e.path());
    }
    for (const fs::path& path : files) {
        const std::string rel = path.lexically_relative(root).string();
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
            const std::string arg = (*m)[1];
            for (std::sregex_iterator n(arg.begin(), arg.end(), literal); n != end; ++n) {
                std::string name = (*n)[1];
                played.insert(name);
                EXPECT_FALSE(Synthesize(name, 48000).Variants.empty()) << name << " in " << rel;
            }
        }
    }
    // The scan itself works: the game plays most of its sounds by name.
    EXPECT_GE(played.size(), 8u);
    std::set<std::string> names(SoundNames().begin(), SoundNames().end());
    EXPECT_EQ(names.size(), SoundNames().size()) << "a name twice in the table";
}

TEST(WavFileTest, HeaderDescribesSixteenBitPcm) {
    std::vector<int16_t> samples{0, 1000, -1000, 32767, -32768};
    auto b = EncodeWav(samples, 48000, 1);
    // 44 bytes of header, then five samples of 2 bytes.
    ASSERT_EQ(b.size(), 44u + 10u);
    // WAV numbers are little-endian. Putting the bytes together by hand keeps the check
    // independent of the host's byte order.
    auto u32 = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 54 - 8 = 46.
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 96000u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10u);
    EXPECT_EQ(int16_t(u16(44 + 8)), -32768);
    EXPECT_FALSE(WriteWav("/nonexistent-dir/x.wav", samples, 48000, 1));
}

TEST(AudioTest, RecordsInGameTimeAndHonoursTheGate) {
    std::vector<std::string> heard;
    SetObserver([&](std::string_view name, float) { heard.emplace_back(name); });
    Play("click");  // no output yet: nothing plays, nothing breaks
    ASSERT_FALSE(Recording());

    TempDir dir;
    auto record = [&dir](bool on) {
        SetGate([on] { return on; });
        BeginRecording();
        Play("click");
        AdvanceRecording(0.05f);
        Play("collect", 0.5f);
        AdvanceRecording(1.f / 60);
        AdvanceRecording(0.5f);
        auto path = (dir / "recording.wav").string();
        EXPECT_TRUE(WriteRecording(path));
        EndRecording();
        std::ifstream f(path, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
        std::filesystem::remove(path);
        return bytes;
    };
    auto on = record(true), off = record(false);
    SetGate(nullptr);
    SetObserver(nullptr);
    // 0.05 + 1/60 + 0.5 s at 48 kHz, 2 bytes each.
    ASSERT_EQ(on.size(), 44u + 2u * (2400u + 800u + 24000u));
    ASSERT_EQ(off.size(), on.size());
    EXPECT_TRUE(std::all_of(off.begin() + 44, off.end(), [](char c) { return c == 0; }));
    EXPECT_FALSE(std::all_of(on.begin() + 44, on.end(), [](char c) { return c == 0; }));
    EXPECT_EQ(on, record(true)) << "same calls, same bytes";
    EXPECT_EQ(heard, (std::vector<std::string>{"click", "click", "collect"}));
}

TEST(AudioTest, TheDeviceOpensPlaysPausesAndCloses) {
    // SDL's dummy driver: a device that consumes the mix without speakers.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto opened = OpenDevice();
    ASSERT_TRUE(opened) << opened.Error();
    EXPECT_TRUE(DeviceOpen());
    EXPECT_TRUE(OpenDevice()) << "opening twice is harmless";
    Play("click");
    SetPaused(true);
    EXPECT_TRUE(Paused());
    Play("collect");  // held, not lost: it sounds when the app comes back
    SetPaused(false);
    EXPECT_FALSE(Paused());
    CloseDevice();
    EXPECT_FALSE(DeviceOpen());
    Play("click");  // closed again: nothing to do
    unsetenv("SDL_AUDIODRIVER");
}
