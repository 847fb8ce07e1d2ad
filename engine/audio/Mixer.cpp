#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
constexpr float kKnee = 0.5f;  // -6 dBFS: below it the mix passes untouched
// The duck follows the effects' peak: it goes down within about 12 ms, so a
// crunch's first grains already stand over the music, smoothly enough not to
// click, and comes back over 0.4 s.
constexpr float kDuckDown = 0.012f, kDuckUp = 0.4f;
// The effects sound this much later than they are mixed, so the duck is down
// by the time they are heard: a lookahead of the duck's fall, far below what
// a player notices between a touch and its sound.
constexpr float kDuckLookahead = 0.012f;
constexpr float kDuckFrom = 0.01f;  // effects below -40 dBFS leave the music alone
constexpr float kDuckDepth = 10.f;  // gain lost per unit of effect peak above that
constexpr float kMusicOnFade = 0.3f, kLoopFade = 0.25f;

float perSample(float seconds, int rate) { return 1.f / std::max(1.f, seconds * float(rate)); }
}  // namespace

Mixer::Mixer(MixerOptions o) : options(o) {
    options.SampleRate = std::clamp(options.SampleRate, 8000, 192000);
    options.MaxVoices = std::max(1, options.MaxVoices);
    options.MaxPerSound = std::max(1, options.MaxPerSound);
    options.MasterGain = std::max(0.f, options.MasterGain);
    options.MusicGain = std::max(0.f, options.MusicGain);
    options.EffectsGain = std::max(0.f, options.EffectsGain);
    options.DuckFloor = std::clamp(options.DuckFloor, 0.f, 1.f);
    voices.resize(size_t(options.MaxVoices) * 2);
    fadeSamples = std::max(1, options.SampleRate / 250);  // 4 ms
    delayLine.assign(size_t(std::lround(kDuckLookahead * float(options.SampleRate))), 0.f);
    release = std::exp(-1.f / (0.08f * float(options.SampleRate)));
}

void Mixer::AddSound(SoundDef sound) {
    Bank& b = sounds[sound.Name];
    // Voices still point at the old buffers: stop them before they go.
    for (Voice& v : voices)
        if (v.Active && v.Name == sound.Name) v.Active = false;
    b.Variants = std::move(sound.Variants);
    b.Next = 0;
    b.Duck = std::clamp(sound.Duck, 0.f, 1.f);
    b.Bed = sound.Bed;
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
        if (!v.Active || v.FadeLeft >= 0 || v.Loop) continue;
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
    v->Target = 1;
    v->Active = true;
    v->Loop = false;
    v->Duck = bank.Duck;
    v->Bed = bank.Bed;
    return true;
}

void Mixer::SetLoop(std::string_view name, float volume) {
    volume = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
    for (Voice& v : voices)
        if (v.Active && v.Loop && v.FadeLeft < 0 && v.Name == name) {
            v.Target = volume;
            return;
        }
    auto it = sounds.find(std::string(name));
    if (!(volume > 0) || it == sounds.end() || it->second.Variants.empty()) return;
    Voice* v = nullptr;
    for (Voice& slot : voices)
        if (!slot.Active) v = v ? v : &slot;
    if (!v) return;  // every slot busy: the bed waits for the next call
    *v = Voice{};
    v->Samples = &it->second.Variants[0];
    v->Name = std::string(name);
    v->Gain = 0;
    v->Target = volume;
    v->Started = ++started;
    v->Active = v->Loop = true;
    v->Duck = it->second.Duck;
    v->Bed = true;
}

void Mixer::AddMusic(std::string name, std::unique_ptr<MusicStream> stream) {
    for (Deck& d : decks)
        if (d.Name == name) d = Deck{};
    music[std::move(name)] = std::move(stream);
}

bool Mixer::HasMusic(std::string_view name) const { return music.count(std::string(name)) != 0; }

void Mixer::SetMusic(std::string_view name, float fadeSeconds) {
    if (name == musicName) return;
    musicName = std::string(name);
    for (Deck& d : decks)
        if (d.Active) {
            d.Target = 0;
            d.Step = perSample(std::max(0.004f, fadeSeconds), options.SampleRate);
        }
    auto it = music.find(musicName);
    if (it == music.end() || !it->second) return;
    MusicStream* stream = it->second.get();
    // A piece asked for again while it fades out starts afresh on its own deck.
    for (Deck& d : decks)
        if (d.Active && d.Stream == stream) d.Active = false;
    Deck* deck = !decks[0].Active                ? &decks[0]
                 : !decks[1].Active              ? &decks[1]
                 : decks[0].Gain < decks[1].Gain ? &decks[0]
                                                 : &decks[1];
    stream->Rewind();
    *deck = Deck{stream, musicName, 0, 1, perSample(0.01f, options.SampleRate), 0, 0, 0, true};
    deck->A = stream->Next();
    deck->B = stream->Next();
}

void Mixer::SetMusicOn(bool on) {
    musicOnTarget = on ? 1.f : 0.f;
    // Nothing playing yet: no fade from a setting that came before.
    if (!decks[0].Active && !decks[1].Active) musicOn = musicOnTarget;
}

void Mixer::StopAll() {
    for (Voice& v : voices) fadeOut(v);
    SetMusic("", 0.05f);
}

void Mixer::Reset() {
    for (Voice& v : voices) v = Voice{};
    for (auto& [name, bank] : sounds) bank.Next = 0;
    for (Deck& d : decks) d = Deck{};
    musicName.clear();
    musicOn = musicOnTarget;
    duck = 1;
    duckEnvelope = 0;
    std::fill(delayLine.begin(), delayLine.end(), 0.f);
    delayAt = 0;
    started = 0;
    envelope = 0;
}

float Mixer::mixMusic() {
    float sum = 0;
    for (Deck& d : decks) {
        if (!d.Active) continue;
        sum += (d.A + (d.B - d.A) * float(d.Phase)) * d.Gain;
        // Linear interpolation from the piece's rate to the mix's.
        d.Phase += double(d.Stream->SampleRate()) / double(options.SampleRate);
        while (d.Phase >= 1) {
            d.Phase -= 1;
            d.A = d.B;
            d.B = d.Stream->Next();
        }
        d.Gain = d.Target > d.Gain ? std::min(d.Target, d.Gain + d.Step) : std::max(d.Target, d.Gain - d.Step);
        if ((d.Target == 0 && d.Gain == 0) || (d.Stream->Ended() && d.A == 0 && d.B == 0)) d.Active = false;
    }
    return sum;
}

float Mixer::delayed(float x) {
    if (delayLine.empty()) return x;
    float y = delayLine[delayAt];
    delayLine[delayAt] = x;
    delayAt = delayAt + 1 == delayLine.size() ? 0 : delayAt + 1;
    return y;
}

int Mixer::ActiveVoices() const {
    int n = 0;
    for (const Voice& v : voices) n += v.Active && v.FadeLeft < 0 ? 1 : 0;
    return n;
}

void Mixer::Mix(int16_t* out, size_t frames) {
    scratch.assign(frames, 0.f);
    ducking.assign(frames, 0.f);
    const float loopStep = perSample(kLoopFade, options.SampleRate);
    for (Voice& v : voices) {
        if (!v.Active) continue;
        const std::vector<float>& s = *v.Samples;
        for (size_t i = 0; i < frames; ++i) {
            size_t k = size_t(v.Position);
            if (v.Loop && k >= s.size()) {
                v.Position -= double(s.size());
                k = size_t(v.Position);
            }
            if ((!v.Loop && k + 1 >= s.size()) || v.FadeLeft == 0 || (v.Loop && v.Target == 0 && v.Gain == 0)) {
                v.Active = false;
                break;
            }
            float frac = float(v.Position - double(k));
            float next = k + 1 < s.size() ? s[k + 1] : s[0];  // a loop's last sample runs into its first
            float x = s[k] + (next - s[k]) * frac;
            if (v.Loop)
                v.Gain =
                    v.Target > v.Gain ? std::min(v.Target, v.Gain + loopStep) : std::max(v.Target, v.Gain - loopStep);
            float g = v.Gain;
            if (v.FadeLeft > 0) g *= float(v.FadeLeft--) / float(fadeSamples);
            // The bed is in the whole mix only: each stem holds what it names.
            if (!v.Bed || stemOut == Stem::All) scratch[i] += x * g;
            ducking[i] += x * g * v.Duck;
            v.Position += double(v.Rate);
        }
    }
    const float down = perSample(kDuckDown, options.SampleRate), up = perSample(kDuckUp, options.SampleRate);
    const float onStep = perSample(kMusicOnFade, options.SampleRate);
    const float follow = 1 - std::exp(-1.f / (0.08f * float(options.SampleRate)));
    const float floor = options.DuckFloor, effects = options.EffectsGain;
    for (size_t i = 0; i < frames; ++i) {
        // The duck: a peak follower on the effects that duck, its gain eased.
        float e = std::fabs(ducking[i] * effects);
        duckEnvelope = e > duckEnvelope ? e : duckEnvelope + (e - duckEnvelope) * follow;
        float target = std::clamp(1 - kDuckDepth * std::max(0.f, duckEnvelope - kDuckFrom), floor, 1.f);
        duck = target < duck ? std::max(target, duck - down) : std::min(target, duck + up);
        musicOn = musicOnTarget > musicOn ? std::min(musicOnTarget, musicOn + onStep)
                                          : std::max(musicOnTarget, musicOn - onStep);
        float m = mixMusic() * options.MusicGain * duck * musicOn;
        float fx = delayed(scratch[i]) * effects;
        scratch[i] = stemOut == Stem::Music ? m : stemOut == Stem::Effects ? fx : fx + m;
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
