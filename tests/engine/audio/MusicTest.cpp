// The music: each committed render comes from the note data beside it (a
// stale render fails here without running the synthesiser), decodes and
// loops without a seam, and mixes under the effects: ducked while they sound,
// silent when switched off, in or out of each stem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Music.h"
#include "tests/engine/platform/TempDir.h"

using namespace engine::audio;
namespace fs = std::filesystem;

namespace {

const fs::path kMusic = fs::path(BURROW_CONTENT_DIR) / "music";

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The hash scripts/render_music.py writes into each render (FNV-1a, 64 bits).
std::string fnv1a64(const std::string& data) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::unique_ptr<MusicStream> open(const std::string& name) {
    auto m = MusicStream::Load((kMusic / (name + ".ogg")).string());
    EXPECT_TRUE(m) << m.Error();
    return m ? std::move(m.Value()) : nullptr;
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

}  // namespace

TEST(MusicTest, EveryRenderRecordsTheNotesItCameFrom) {
    std::set<std::string> notes, renders;
    for (const auto& e : fs::directory_iterator(kMusic / "notes"))
        if (e.path().extension() == ".json") notes.insert(e.path().stem().string());
    for (const auto& e : fs::directory_iterator(kMusic))
        if (e.path().extension() == ".ogg") renders.insert(e.path().stem().string());
    EXPECT_EQ(notes, renders) << "one render per note file (scripts/render_music.py)";
    for (const char* name : {"start", "world1", "world2", "win", "lose"}) EXPECT_TRUE(notes.count(name)) << name;
    size_t bytes = 0;
    for (const std::string& name : notes) {
        SCOPED_TRACE(name);
        const std::string data = readFile(kMusic / "notes" / (name + ".json"));
        auto piece = nlohmann::json::parse(data);
        auto m = open(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Comment("BURROW_NOTES"), fnv1a64(data))
            << "the render is older than its notes: run scripts/render_music.py " << name;
        EXPECT_EQ(m->Loops(), piece.value("loop", false));
        if (m->Loops()) {
            // A loop is exactly its beats long, so it keeps time as it repeats.
            double seconds = piece["beats"].get<double>() * 60 / piece["tempo"].get<double>();
            EXPECT_EQ(m->Length(), size_t(std::lround(seconds * m->SampleRate())));
        }
        bytes += fs::file_size(kMusic / (name + ".ogg"));
    }
    EXPECT_LT(bytes, 400u * 1024) << "the renders stay small";
}

TEST(MusicTest, ALoopRunsOnWithoutASeamAndDecodesTheSameEachTime) {
    auto a = open("world1"), b = open("world1");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->Loops());
    std::vector<float> first(a->Length() + 2000), again;
    for (float& x : first) x = a->Next();
    EXPECT_FALSE(a->Ended());
    // The second pass is the first one again, sample for sample.
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(first[a->Length() + i], first[i]) << i;
    // Across the wrap the wave moves no more than it does inside the piece.
    float most = 0;
    for (size_t i = 1; i < a->Length(); ++i) most = std::max(most, std::fabs(first[i] - first[i - 1]));
    EXPECT_LE(std::fabs(first[a->Length()] - first[a->Length() - 1]), most);
    b->Rewind();
    for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(b->Next(), first[i]) << i;

    // A jingle ends and stays silent.
    auto win = open("win");
    ASSERT_TRUE(win && !win->Loops());
    for (size_t i = 0; i < win->Length(); ++i) win->Next();
    EXPECT_EQ(win->Next(), 0.f);
    EXPECT_TRUE(win->Ended());
}

TEST(MusicTest, BadFilesAreNamedInTheError) {
    TempDir dir;
    std::ofstream(dir / "broken.ogg") << "not a vorbis stream";
    auto m = MusicStream::Load((dir / "broken.ogg").string());
    ASSERT_FALSE(m);
    EXPECT_NE(m.Error().find("broken.ogg"), std::string::npos) << m.Error();
    EXPECT_FALSE(MusicStream::Load((dir / "missing.ogg").string()));
    auto all = LoadMusic(dir.Path.string());
    ASSERT_FALSE(all);
    EXPECT_NE(all.Error().find("broken.ogg"), std::string::npos) << all.Error();
}

// A render cut short or scribbled over in the middle still opens from its
// headers: it plays what decodes (a scribble as noise: the decoder does not
// check the pages' sums), gives no NaN, and a loop comes round instead of
// ending or spinning on the damage.
TEST(MusicTest, ADamagedRenderPlaysWhatDecodesAndComesRound) {
    std::string whole = readFile(kMusic / "world1.ogg");
    ASSERT_GT(whole.size(), 4000u);
    std::string cut = whole.substr(0, whole.size() / 2), scribbled = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 2000; ++i) scribbled[i] = char(i * 37);
    for (const std::string* bytes : {&cut, &scribbled}) {
        auto m = MusicStream::Open(std::vector<uint8_t>(bytes->begin(), bytes->end()), "damaged");
        if (!m) {  // refused whole is fine too, named in the error
            EXPECT_NE(m.Error().find("damaged"), std::string::npos) << m.Error();
            continue;
        }
        MusicStream& s = *m.Value();
        size_t loud = 0;
        for (size_t i = 0; i < 3 * std::max<size_t>(s.Length(), 48000); ++i) {
            float x = s.Next();
            ASSERT_TRUE(std::isfinite(x)) << i;
            loud += std::fabs(x) > 1e-3f ? 1 : 0;
        }
        EXPECT_GT(loud, 0u) << "what decodes plays";
        EXPECT_FALSE(s.Ended()) << "a loop comes round";
    }
}

TEST(MusicTest, MixesUnderTheEffectsDucksAndSwitchesOff) {
    auto run = [](Stem stem, bool musicOn, bool effect) {
        Mixer m;
        m.AddMusic("world1", open("world1"));
        m.AddSound({"hit", {std::vector<float>(4800, 0.3f)}});
        m.SetStem(stem);
        m.SetMusicOn(musicOn);
        m.SetMusic("world1");
        std::vector<int16_t> out(72000);
        m.Mix(out.data(), 24000);
        if (effect) m.Play("hit");
        m.Mix(out.data() + 24000, 48000);
        return out;
    };
    auto music = run(Stem::Music, true, false), ducked = run(Stem::Music, true, true);
    // The bed sits between -30 and -20 dBFS (the renders are at -18).
    double level = 20 * std::log10(rms(music, 0, 24000) / 32768);
    EXPECT_GT(level, -30);
    EXPECT_LT(level, -20);
    // Under the effect (from 0.5 s to 0.6 s) the music steps back, and within
    // a second it is back.
    EXPECT_LT(rms(ducked, 24480, 28800), rms(music, 24480, 28800) * 0.5);
    EXPECT_NEAR(rms(ducked, 0, 24000), rms(music, 0, 24000), 1);
    EXPECT_NEAR(rms(ducked, 64800, 72000), rms(music, 64800, 72000), rms(music, 64800, 72000) * 0.05);
    // And it comes down smoothly: no step larger than the music's own.
    int most = 0, step = 0;
    for (size_t i = 1; i < 24000; ++i) most = std::max(most, std::abs(music[i] - music[i - 1]));
    for (size_t i = 24000; i < 28800; ++i) step = std::max(step, std::abs(ducked[i] - ducked[i - 1]));
    EXPECT_LE(step, most);

    // The effect is heard only once the duck is down: its first sounding
    // samples already stand over music at the deepest duck.
    auto effects = run(Stem::Effects, true, true);
    size_t first = 24000;
    while (first < effects.size() && effects[first] == 0) ++first;
    ASSERT_LT(first, size_t(28800)) << "the effect sounds";
    EXPECT_GT(first, size_t(24000)) << "a short lookahead before the effect is heard";
    EXPECT_LT(first, size_t(24000 + 48000 / 20)) << "well under 50 ms";
    EXPECT_LT(rms(ducked, first, first + 240), rms(music, first, first + 240) * 0.45)
        << "the music is already down where the effect starts";

    auto off = run(Stem::All, false, false);
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](int16_t x) { return x == 0; })) << "music off: silence";
    EXPECT_EQ(rms(effects, 0, 24000), 0) << "the effects stem holds no music";
    EXPECT_GT(rms(effects, 24000, 28000), 0);
}

TEST(MusicTest, ANewPieceFadesInAndTheSameNamePlaysOn) {
    Mixer m;
    m.AddMusic("world1", open("world1"));
    m.AddMusic("win", open("win"));
    m.SetStem(Stem::Music);
    m.SetMusic("world1");
    std::vector<int16_t> a(24000), b(24000), c(24000);
    m.Mix(a.data(), a.size());
    m.SetMusic("world1");  // asked again every frame: it plays on
    m.Mix(b.data(), b.size());
    Mixer fresh;
    fresh.AddMusic("world1", open("world1"));
    fresh.SetStem(Stem::Music);
    fresh.SetMusic("world1");
    std::vector<int16_t> whole(48000);
    fresh.Mix(whole.data(), whole.size());
    EXPECT_TRUE(std::equal(b.begin(), b.end(), whole.begin() + 24000)) << "not restarted";
    m.SetMusic("win");
    m.Mix(c.data(), c.size());
    EXPECT_EQ(m.Music(), "win");
    EXPECT_GT(rms(c, 12000, 24000), 300) << "the jingle sounds";
    m.SetMusic("");
    std::vector<int16_t> d(48000);
    m.Mix(d.data(), d.size());
    EXPECT_EQ(rms(d, 40000, 48000), 0) << "faded out";
}
