#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace engine::audio {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// xorshift32: our own noise, the same on every standard library.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(double(s) / 4294967295.0 * 2.0 - 1.0);
    }
    float Range(float a, float b) { return a + (b - a) * (Next() * 0.5f + 0.5f); }
};

// One-pole low-pass coefficient for a cut-off in Hz.
float onePole(float hz, int sr) { return 1.f - std::exp(-kTwoPi * hz / float(sr)); }

// A smooth start (no click): a half cosine from 0 to 1 over `attack` seconds.
float rise(float t, float attack) {
    if (attack <= 0 || t >= attack) return 1;
    if (t <= 0) return 0;
    return 0.5f - 0.5f * std::cos(3.14159265f * t / attack);
}

struct Tone {
    float Start = 0;                // seconds into the sound
    float Freq = 440, FreqEnd = 0;  // FreqEnd > 0: an exponential sweep over SweepTime
    float SweepTime = 0.1f;
    float Amp = 1;
    float Attack = 0.003f, Decay = 0.2f;
    float Hold = 10;  // seconds before the release starts
    float Release = 0.03f;
    std::vector<float> Harmonics{1};  // amplitude of partial k+1
    float VibratoHz = 0, VibratoDepth = 0;
};

void addTone(std::vector<float>& out, int sr, const Tone& n) {
    size_t first = size_t(std::max(0.f, n.Start) * float(sr));
    // Past ten decay times the tone is below -86 dB of its start: done.
    float end = std::min({n.Hold + n.Release, float(out.size()) / float(sr) - n.Start, n.Attack + 10 * n.Decay});
    double phase = 0, fall = 1;
    const double fallStep = std::exp(-1.0 / (double(n.Decay) * sr));  // the decay, sample by sample
    for (size_t i = first; i < out.size(); ++i) {
        float t = float(i - first) / float(sr);
        if (t >= end) break;
        float f = n.Freq;
        if (n.FreqEnd > 0) {
            float k = std::min(1.f, t / n.SweepTime);
            f = n.Freq * std::pow(n.FreqEnd / n.Freq, k);
        }
        if (n.VibratoDepth > 0) f *= 1 + n.VibratoDepth * std::sin(kTwoPi * n.VibratoHz * t);
        phase += double(kTwoPi * f / float(sr));
        float v = 0;
        for (size_t k = 0; k < n.Harmonics.size(); ++k) v += n.Harmonics[k] * float(std::sin(phase * double(k + 1)));
        float env = rise(t, n.Attack) * float(fall);
        fall *= fallStep;
        if (t > n.Hold) env *= 0.5f + 0.5f * std::cos(3.14159265f * std::min(1.f, (t - n.Hold) / n.Release));
        out[i] += n.Amp * env * v;
    }
}

// Noise band-passed between two one-pole cut-offs.
std::vector<float> bandNoise(size_t count, int sr, uint32_t seed, float lowHz, float highHz) {
    Noise noise(seed);
    std::vector<float> v(count);
    float a = onePole(highHz, sr), b = onePole(lowHz, sr);
    float hi = 0, hi2 = 0, lo = 0;
    for (auto& x : v) {
        float n = noise.Next();
        hi += a * (n - hi);
        hi2 += a * (hi - hi2);  // two poles: a softer top
        lo += b * (hi2 - lo);
        x = hi2 - lo;
    }
    return v;
}

// Overwrites s with a noise burst: a quick rise, then an exponential decay.
void noiseBurst(std::vector<float>& s, int sr, const std::vector<float>& noise, float amp, float attack, float decay) {
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(sr);
        s[i] = amp * noise[i] * rise(t, attack) * std::exp(-t / decay);
    }
}

// Fades both ends (no click at the start or the cut) and scales the peak.
void finish(std::vector<float>& s, int sr, float peak) {
    size_t in = size_t(0.001f * float(sr)), out = size_t(0.008f * float(sr));
    for (size_t i = 0; i < std::min(in, s.size()); ++i) s[i] *= float(i) / float(in);
    for (size_t i = 0; i < std::min(out, s.size()); ++i) s[s.size() - 1 - i] *= float(i) / float(out);
    float m = 0;
    for (float x : s) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : s) x *= peak / m;
}

std::vector<float> buffer(int sr, float seconds) { return std::vector<float>(size_t(seconds * float(sr)), 0.f); }

// A dry crunch: a few grains of band-passed noise over a soft thud.
std::vector<float> dig(int sr, int variant) {
    auto s = buffer(sr, 0.14f);
    Noise r(uint32_t(1000 + variant * 7919));
    auto band = bandNoise(s.size(), sr, uint32_t(77 + variant), 320.f, 1900.f + 350.f * float(variant));
    struct Grain {
        float At, Amp, Decay;
    };
    std::vector<Grain> grains;
    for (int g = 0; g < 7; ++g) grains.push_back({r.Range(0, 0.07f), r.Range(0.45f, 1), r.Range(0.004f, 0.013f)});
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(sr), e = 0;
        for (const Grain& g : grains)
            if (t >= g.At) e += g.Amp * rise(t - g.At, 0.0006f) * std::exp(-(t - g.At) / g.Decay);
        s[i] = band[i] * e * std::exp(-t / 0.07f);
    }
    Tone thud{.Freq = 95.f + 10.f * float(variant),
              .FreqEnd = 60,
              .SweepTime = 0.05f,
              .Amp = 0.35f,
              .Attack = 0.002f,
              .Decay = 0.03f};
    addTone(s, sr, thud);
    finish(s, sr, 0.22f);
    return s;
}

// A soft pop and a rising two-note chime; the variants ring different
// intervals (a sixth, a fifth, an octave) over pops of their own.
std::vector<float> collect(int sr, int variant) {
    auto s = buffer(sr, 0.55f);
    const float second[] = {1318.5f, 1174.66f, 1760.f};
    Tone pop{.Freq = 240.f + 30.f * float(variant),
             .FreqEnd = 1000.f - 80.f * float(variant),
             .SweepTime = 0.05f,
             .Amp = 0.7f,
             .Attack = 0.002f,
             .Decay = 0.025f};
    addTone(s, sr, pop);
    for (auto [at, f] : {std::pair{0.035f, 880.f}, {0.105f, second[variant % 3]}})
        addTone(s, sr,
                {.Start = at, .Freq = f, .Amp = 0.5f, .Attack = 0.003f, .Decay = 0.16f, .Harmonics = {1, 0.3f, 0.1f}});
    finish(s, sr, 0.24f);
    return s;
}

// Two small blades meeting: a bright crack, a few inharmonic rings, a knock.
// Each variant is a different pair of blades: its rings sit elsewhere and
// die at their own pace, so a long fight is not one tone over and over.
std::vector<float> clash(int sr, int variant) {
    auto s = buffer(sr, 0.26f);
    Noise r(uint32_t(4000 + variant * 104729));
    float detune = 1.f + 0.05f * float(variant - 2);
    auto hiss = bandNoise(s.size(), sr, uint32_t(300 + variant), r.Range(1300.f, 2000.f), r.Range(5500.f, 8000.f));
    noiseBurst(s, sr, hiss, r.Range(0.45f, 0.65f), 0.0005f, r.Range(0.014f, 0.024f));
    for (auto [f, a, d] :
         {std::tuple{1240.f, 0.45f, 0.08f}, {1985.f, 0.32f, 0.06f}, {2870.f, 0.26f, 0.045f}, {4150.f, 0.16f, 0.03f}})
        addTone(s, sr,
                {.Freq = f * detune * r.Range(0.9f, 1.1f),
                 .Amp = a * r.Range(0.7f, 1.2f),
                 .Attack = 0.001f,
                 .Decay = d * r.Range(0.7f, 1.4f)});
    Tone knock{.Freq = r.Range(150.f, 200.f),
               .FreqEnd = 110,
               .SweepTime = 0.04f,
               .Amp = r.Range(0.35f, 0.6f),
               .Attack = 0.0015f,
               .Decay = 0.035f};
    addTone(s, sr, knock);
    finish(s, sr, 0.2f);
    return s;
}

// A soft "poof": dull noise and a falling tone.
std::vector<float> death(int sr, int variant) {
    auto s = buffer(sr, 0.38f);
    auto dull = bandNoise(s.size(), sr, uint32_t(500 + variant), 120.f + 25.f * float(variant),
                          900.f + 150.f * float(variant % 2));
    noiseBurst(s, sr, dull, 1, 0.008f, 0.085f);
    Tone fall{.Freq = 400.f - 40.f * float(variant),
              .FreqEnd = 115,
              .SweepTime = 0.2f,
              .Amp = 0.35f,
              .Attack = 0.003f,
              .Decay = 0.08f,
              .Harmonics = {1, 0.25f}};
    addTone(s, sr, fall);
    finish(s, sr, 0.18f);
    return s;
}

// A heavy body blow: a deep drop, a crack on top and a short growl.
std::vector<float> bossHit(int sr, int) {
    auto s = buffer(sr, 0.55f);
    auto crack = bandNoise(s.size(), sr, 901, 500.f, 4200.f);
    noiseBurst(s, sr, crack, 0.6f, 0.0008f, 0.028f);
    Tone drop{.Freq = 115,
              .FreqEnd = 42,
              .SweepTime = 0.25f,
              .Amp = 1,
              .Attack = 0.002f,
              .Decay = 0.15f,
              .Harmonics = {1, 0.2f}};
    addTone(s, sr, drop);
    Tone growl{.Freq = 230,
               .FreqEnd = 150,
               .SweepTime = 0.1f,
               .Amp = 0.25f,
               .Attack = 0.002f,
               .Decay = 0.06f,
               .Harmonics = {1, 0, 0.33f, 0, 0.2f}};
    addTone(s, sr, growl);
    finish(s, sr, 0.28f);
    return s;
}

// A bright rising arpeggio that rings out, with a sparkle on top.
std::vector<float> win(int sr, int) {
    auto s = buffer(sr, 1.6f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int k = 0; k < 4; ++k) {
        bool last = k == 3;
        for (float det : {1.f, 1.003f})
            addTone(s, sr,
                    {.Start = 0.11f * float(k),
                     .Freq = notes[k] * det,
                     .Amp = det == 1.f ? 0.5f : 0.2f,
                     .Attack = 0.006f,
                     .Decay = last ? 0.55f : 0.22f,
                     .Hold = last ? 1.0f : 0.3f,
                     .Release = last ? 0.15f : 0.08f,
                     .Harmonics = {1, 0.32f, 0.14f, 0.05f}});
    }
    // The top note lands on a full chord that rings out under it.
    for (float f : {783.99f, 1318.51f})
        addTone(s, sr,
                {.Start = 0.33f,
                 .Freq = f,
                 .Amp = 0.22f,
                 .Attack = 0.01f,
                 .Decay = 0.6f,
                 .Hold = 1.0f,
                 .Release = 0.15f,
                 .Harmonics = {1, 0.2f}});
    for (auto [at, f] : {std::pair{0.42f, 1567.98f}, {0.49f, 2093.f}, {0.56f, 2637.f}})
        addTone(s, sr, {.Start = at, .Freq = f, .Amp = 0.12f, .Attack = 0.002f, .Decay = 0.12f});
    finish(s, sr, 0.25f);
    return s;
}

// Three slipping steps down and a long, wobbling last note.
std::vector<float> lose(int sr, int) {
    auto s = buffer(sr, 1.45f);
    const float notes[] = {392.f, 369.99f, 349.23f, 329.63f};
    for (int k = 0; k < 4; ++k) {
        bool last = k == 3;
        addTone(s, sr,
                {.Start = 0.24f * float(k),
                 .Freq = notes[k],
                 .Amp = 0.5f,
                 .Attack = 0.012f,
                 .Decay = last ? 0.6f : 0.4f,
                 .Hold = last ? 0.55f : 0.2f,
                 .Release = last ? 0.12f : 0.05f,
                 .Harmonics = {1, 0.18f, 0.3f, 0.06f, 0.14f},
                 .VibratoHz = last ? 5.5f : 0,
                 .VibratoDepth = last ? 0.012f : 0});
    }
    // Round off the top so the square-ish tone stays mellow.
    float a = onePole(2200.f, sr), y = 0;
    for (float& x : s) x = y += a * (x - y);
    finish(s, sr, 0.18f);  // sustained: it sounds louder than its peak says
    return s;
}

// One bare foot on sand: a soft, dull pat. Many of them make a crowd's patter.
std::vector<float> step(int sr, int variant) {
    auto s = buffer(sr, 0.07f);
    Noise r(uint32_t(7000 + variant * 31));
    auto dull = bandNoise(s.size(), sr, uint32_t(600 + variant), r.Range(140.f, 220.f), r.Range(1100.f, 1800.f));
    noiseBurst(s, sr, dull, 1, 0.002f, r.Range(0.009f, 0.016f));
    addTone(s, sr, {.Freq = r.Range(110.f, 150.f), .FreqEnd = 70, .SweepTime = 0.03f, .Amp = 0.4f, .Decay = 0.02f});
    finish(s, sr, 0.2f);
    return s;
}

// A small coin landing on the pile: a bright, short ring.
std::vector<float> coin(int sr, int variant) {
    auto s = buffer(sr, 0.12f);
    float f = 2637.f * (1 + 0.04f * float(variant - 1));
    addTone(s, sr, {.Freq = f, .Amp = 0.6f, .Attack = 0.001f, .Decay = 0.03f, .Harmonics = {1, 0, 0.25f}});
    addTone(s, sr, {.Freq = f * 1.5f, .Amp = 0.25f, .Attack = 0.001f, .Decay = 0.018f});
    finish(s, sr, 0.2f);
    return s;
}

// Sixteen seconds of wind in the grass with a few birds far off, made to
// loop: the end is the start's noise faded in, so the wrap has no seam.
std::vector<float> ambience(int sr, int) {
    const float seconds = 16, overlap = 1;
    auto s = buffer(sr, seconds);
    size_t n = s.size(), x = size_t(overlap * float(sr));
    auto wind = bandNoise(n + x, sr, 2024, 90.f, 700.f);
    auto air = bandNoise(n + x, sr, 2025, 900.f, 3000.f);
    float gust = 0;
    for (size_t i = 0; i < n + x; ++i) {
        // Gusts whose periods divide the loop, so they wrap with it; they move
        // over seconds, so a new value every 64 samples is smooth enough.
        if (i % 64 == 0) {
            float t = float(i % n) / float(sr);
            gust = 0.6f + 0.25f * std::sin(kTwoPi * t / 8.f) + 0.15f * std::sin(kTwoPi * t / 5.333f + 1.f);
        }
        wind[i] = wind[i] * gust + air[i] * 0.25f * gust * gust;
    }
    for (size_t i = 0; i < n; ++i) {
        if (i < x) {
            float k = float(i) / float(x);  // equal power: the noise keeps its level through the wrap
            s[i] = wind[i] * std::sin(1.5707963f * k) + wind[n + i] * std::cos(1.5707963f * k);
        } else {
            s[i] = wind[i];
        }
    }
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    for (float& v : s) v *= 0.35f / std::max(m, 1e-6f);
    // Birds: short rising or falling chirps in twos and threes, well inside the loop.
    Noise r(99);
    for (float at = 0.8f; at < seconds - 1.5f; at += r.Range(1.6f, 3.4f)) {
        int chirps = 2 + int(r.Range(0, 1.99f));
        float base = r.Range(2600.f, 4200.f), up = r.Next() > 0 ? 1.25f : 0.8f;
        for (int c = 0; c < chirps; ++c)
            addTone(s, sr,
                    {.Start = at + 0.11f * float(c),
                     .Freq = base,
                     .FreqEnd = base * up,
                     .SweepTime = 0.06f,
                     .Amp = r.Range(0.1f, 0.2f),
                     .Attack = 0.008f,
                     .Decay = 0.05f,
                     .Hold = 0.07f,
                     .Release = 0.02f,
                     .Harmonics = {1, 0.1f}});
    }
    m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    for (float& v : s) v *= 0.25f / std::max(m, 1e-6f);
    return s;
}

// A short tick, like a soft switch.
std::vector<float> click(int sr, int) {
    auto s = buffer(sr, 0.05f);
    Tone t{.Freq = 1500,
           .FreqEnd = 1100,
           .SweepTime = 0.02f,
           .Amp = 1,
           .Attack = 0.0005f,
           .Decay = 0.008f,
           .Harmonics = {1, 0.25f}};
    addTone(s, sr, t);
    finish(s, sr, 0.2f);
    return s;
}

// Two quick coin notes, the second ringing.
std::vector<float> buy(int sr, int) {
    auto s = buffer(sr, 0.5f);
    for (auto [at, f, d] : {std::tuple{0.f, 987.77f, 0.05f}, {0.075f, 1318.51f, 0.17f}})
        addTone(
            s, sr,
            {.Start = at, .Freq = f, .Amp = 0.5f, .Attack = 0.002f, .Decay = d, .Harmonics = {1, 0, 0.3f, 0, 0.12f}});
    finish(s, sr, 0.22f);
    return s;
}

// A gate bursting: a round pop that sweeps up, over a puff of air.
std::vector<float> gatePop(int sr, int) {
    auto s = buffer(sr, 0.35f);
    auto air = bandNoise(s.size(), sr, 911, 400.f, 3000.f);
    noiseBurst(s, sr, air, 0.35f, 0.001f, 0.04f);
    addTone(s, sr, {.Freq = 180, .FreqEnd = 720, .SweepTime = 0.07f, .Amp = 0.8f, .Attack = 0.002f, .Decay = 0.06f});
    addTone(s, sr, {.Start = 0.05f, .Freq = 1046.5f, .Amp = 0.3f, .Attack = 0.002f, .Decay = 0.12f, .Harmonics = {1, 0.3f}});
    finish(s, sr, 0.26f);
    return s;
}

// One tick of a count going up or down: a short, bright blip (played at rising pitches).
std::vector<float> count(int sr, int) {
    auto s = buffer(sr, 0.07f);
    addTone(s, sr, {.Freq = 1568, .Amp = 1, .Attack = 0.001f, .Decay = 0.018f, .Harmonics = {1, 0.2f}});
    finish(s, sr, 0.16f);
    return s;
}

// Steel on a shield: a hard strike and long, inharmonic ringing.
std::vector<float> clang(int sr, int) {
    auto s = buffer(sr, 0.9f);
    auto hit = bandNoise(s.size(), sr, 1201, 900.f, 6000.f);
    noiseBurst(s, sr, hit, 0.6f, 0.0005f, 0.012f);
    for (auto [f, a, d] : {std::tuple{523.f, 0.5f, 0.35f}, {1187.f, 0.35f, 0.25f}, {1733.f, 0.28f, 0.2f},
                           {2461.f, 0.2f, 0.14f}, {3317.f, 0.12f, 0.09f}})
        addTone(s, sr, {.Freq = f, .Amp = a, .Attack = 0.001f, .Decay = d, .VibratoHz = 6, .VibratoDepth = 0.002f});
    finish(s, sr, 0.24f);
    return s;
}

// A hunter's war cry: a rough, rising shout that breaks at the top, and a stamp.
std::vector<float> warCry(int sr, int) {
    auto s = buffer(sr, 0.75f);
    addTone(s, sr,
            {.Freq = 190,
             .FreqEnd = 330,
             .SweepTime = 0.3f,
             .Amp = 0.6f,
             .Attack = 0.03f,
             .Decay = 0.8f,
             .Hold = 0.45f,
             .Release = 0.2f,
             .Harmonics = {1, 0.7f, 0.5f, 0.35f, 0.25f, 0.15f},
             .VibratoHz = 9,
             .VibratoDepth = 0.03f});
    auto rasp = bandNoise(s.size(), sr, 1409, 500.f, 2500.f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(sr);
        s[i] += 0.18f * rasp[i] * rise(t, 0.05f) * (t < 0.55f ? 1.f : std::exp(-(t - 0.55f) / 0.06f));
    }
    addTone(s, sr, {.Freq = 90, .FreqEnd = 55, .SweepTime = 0.06f, .Amp = 0.6f, .Attack = 0.002f, .Decay = 0.05f});
    float a = onePole(3000.f, sr), y = 0;
    for (float& x : s) x = y += a * (x - y);
    finish(s, sr, 0.24f);
    return s;
}
// Every sound the game plays: its name, how many variants it has, what makes
// variant v, how much it ducks the music, whether it loops and whether it is
// part of the bed rather than an effect. Adding a sound is one
// line here.
struct Recipe {
    std::string_view Name;
    int Variants;
    std::vector<float> (*Make)(int sampleRate, int variant);
    float Duck = 1;
    bool Loops = false, Bed = false;
};
constexpr Recipe kRecipes[] = {
    {"dig", 4, dig},          {"collect", 3, collect},
    {"clash", 6, clash},      {"death", 4, death},
    {"boss_hit", 1, bossHit}, {"win", 1, win},
    {"lose", 1, lose},        {"click", 1, click},
    {"buy", 1, buy},          {"step", 4, step, 0.3f, false, true},
    {"coin", 3, coin, 0.5f},  {"ambience", 1, ambience, 0, true, true},
    {"gate_pop", 1, gatePop}, {"count", 1, count},
    {"clang", 1, clang},      {"war_cry", 1, warCry},
};

}  // namespace

const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Recipe& r : kRecipes) n.emplace_back(r.Name);
        return n;
    }();
    return names;
}

SoundDef Synthesize(std::string_view name, int sampleRate) {
    SoundDef d{std::string(name), {}};
    for (const Recipe& r : kRecipes)
        if (r.Name == name) {
            for (int v = 0; v < r.Variants; ++v) d.Variants.push_back(r.Make(sampleRate, v));
            d.Duck = r.Duck;
            d.Loops = r.Loops;
            d.Bed = r.Bed;
        }
    return d;
}

}  // namespace engine::audio
