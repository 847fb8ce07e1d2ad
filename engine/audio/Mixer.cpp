#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
constexpr float kKnee = 0.5f;  // -6 dBFS: below it the mix passes untouched
}

Mixer::Mixer(MixerOptions o) : options(o) {
    options.SampleRate = std::clamp(options.SampleRate, 8000, 192000);
    options.MaxVoices = std::max(1, options.MaxVoices);
    options.MaxPerSound = std::max(1, options.MaxPerSound);
    options.MasterGain = std::max(0.f, options.MasterGain);
    voices.resize(size_t(options.MaxVoices) * 2);
    fadeSamples = std::max(1, options.SampleRate / 250);  // 4 ms
    release = std::exp(-1.f / (0.08f * float(options.SampleRate)));
}

void Mixer::AddSound(SoundDef sound) {
    Bank& b = sounds[sound.Name];
    // Voices still point at the old buffers: stop them before they go.
    for (Voice& v : voices)
        if (v.Active && v.Name == sound.Name) v.Active = false;
    b.Variants = std::move(sound.Variants);
    b.Next = 0;
}

bool Mixer::HasSound(std::string_view name) const {
    auto it = sounds.find(std::string(name));
    return it != sounds.end() && !it->second.Variants.empty();
}

float Mixer::Limit(float x) {
    float a = std::fabs(x);
    if (a <= kKnee) return x;
    // u / (1 + u) starts with slope 1 (no kink at the knee) and stays below 1
    // for every finite input, unlike tanh, which rounds to 1 in float.
    float u = (a - kKnee) / (1 - kKnee);
    float y = std::min(kKnee + (1 - kKnee) * (u / (1 + u)), 0.999f);
    return x < 0 ? -y : y;
}

void Mixer::fadeOut(Voice& v) {
    if (v.Active && v.FadeLeft < 0) v.FadeLeft = fadeSamples;
}

Mixer::Voice* Mixer::freeVoice(std::string_view name) {
    // A voice that gives way fades out in its own slot (there are two slots
    // per voice), so the limits count only the voices that play on.
    int same = 0, playing = 0;
    Voice *oldestSame = nullptr, *oldest = nullptr;
    for (Voice& v : voices) {
        if (!v.Active || v.FadeLeft >= 0) continue;
        ++playing;
        if (!oldest || v.Started < oldest->Started) oldest = &v;
        if (v.Name == name) {
            ++same;
            if (!oldestSame || v.Started < oldestSame->Started) oldestSame = &v;
        }
    }
    if (same >= options.MaxPerSound && oldestSame) {
        fadeOut(*oldestSame);
    } else if (playing >= options.MaxVoices && oldest) {
        fadeOut(*oldest);
    }
    for (Voice& v : voices)
        if (!v.Active) return &v;
    // Many voices gave way within a few milliseconds: the one nearest the end
    // of its fade is cut.
    Voice* nearest = &voices[0];
    for (Voice& v : voices)
        if (v.FadeLeft >= 0 && (nearest->FadeLeft < 0 || v.FadeLeft < nearest->FadeLeft)) nearest = &v;
    return nearest;
}

bool Mixer::Play(std::string_view name, float volume, float pitch) {
    auto it = sounds.find(std::string(name));
    if (it == sounds.end() || it->second.Variants.empty()) return false;
    volume = std::clamp(volume, 0.f, 1.f);
    if (!(volume > 0)) return false;
    Bank& bank = it->second;
    Voice* v = freeVoice(name);
    v->Samples = &bank.Variants[bank.Next % bank.Variants.size()];
    bank.Next = (bank.Next + 1) % bank.Variants.size();
    v->Name = std::string(name);
    v->Position = 0;
    v->Rate = std::clamp(std::isfinite(pitch) ? pitch : 1.f, 0.25f, 4.f);
    v->Gain = volume;
    v->FadeLeft = -1;
    v->Started = ++started;
    v->Active = true;
    return true;
}

void Mixer::StopAll() {
    for (Voice& v : voices) fadeOut(v);
}

void Mixer::Reset() {
    for (Voice& v : voices) v = Voice{};
    for (auto& [name, bank] : sounds) bank.Next = 0;
    started = 0;
    envelope = 0;
}

int Mixer::ActiveVoices() const {
    int n = 0;
    for (const Voice& v : voices) n += v.Active && v.FadeLeft < 0 ? 1 : 0;
    return n;
}

void Mixer::Mix(int16_t* out, size_t frames) {
    scratch.assign(frames, 0.f);
    for (Voice& v : voices) {
        if (!v.Active) continue;
        const std::vector<float>& s = *v.Samples;
        for (size_t i = 0; i < frames; ++i) {
            size_t k = size_t(v.Position);
            if (k + 1 >= s.size() || v.FadeLeft == 0) {
                v.Active = false;
                break;
            }
            float frac = float(v.Position - double(k));
            float x = s[k] + (s[k + 1] - s[k]) * frac;
            float g = v.Gain;
            if (v.FadeLeft > 0) g *= float(v.FadeLeft--) / float(fadeSamples);
            scratch[i] += x * g;
            v.Position += double(v.Rate);
        }
    }
    // The limiter follows the mix's peak (at once going up, over about 80 ms
    // coming down) and scales the mix by the curve's gain at that peak: loud
    // moments get quieter as a whole instead of being squared off.
    for (size_t i = 0; i < frames; ++i) {
        float x = scratch[i] * options.MasterGain;
        float a = std::fabs(x);
        envelope = a > envelope ? a : envelope * release + a * (1 - release);
        float g = envelope > kKnee ? Limit(envelope) / envelope : 1.f;
        out[i] = int16_t(std::lround(std::clamp(x * g, -1.f, 1.f) * 32767.f));
    }
}

}  // namespace engine::audio
