/*
 * Routes requests for sounds, loops and music to one shared Mixer, whose samples go either to the
 * SDL device's callback or to a recording. The mixer is built on first need and guarded by a lock,
 * because the callback runs on the device's own thread. While a recording runs, the callback gives
 * silence and AdvanceRecording alone moves the mix forward. Samples gather in memory until
 * StreamRecordingTo sends them to a file. Gates are asked on the calling thread before the lock is
 * taken.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"

namespace engine::audio {

namespace {

struct State {
    std::mutex lock;  // the mixer: the game's thread and the device's callback
    std::unique_ptr<Mixer> mixer;
    std::function<bool()> gate, musicGate;
    std::map<std::string, std::unique_ptr<MusicStream>> music;  // loaded, before the mixer takes them
    Stem stem = Stem::All;
    std::function<void(std::string_view, float)> observer;
    std::set<std::string, std::less<>> unknownReported;
    SDL_AudioDeviceID device = 0;
    bool paused = false;
    bool recording = false;
    std::vector<int16_t> recorded;      // the recording, or one step's samples while streaming
    std::unique_ptr<WavStream> stream;  // set: the recording goes to this file as it is mixed
    // Fraction of a sample left over from earlier recording steps, below 1 between calls.
    double pendingSamples = 0;
};

State& state() {
    static State s;
    return s;
}

// The sounds are made once, when the first output opens.
Mixer& mixer(State& s) {
    // Callers hold the lock. A stem chosen before the mixer existed is applied here.
    if (!s.mixer) {
        s.mixer = std::make_unique<Mixer>(MixerOptions{kSampleRate});
        for (const std::string& name : SoundNames()) s.mixer->AddSound(Synthesize(name, kSampleRate));
        s.mixer->SetStem(s.stem);
    }
    // Music loaded before the mixer existed is handed over on the next call; clearing the map
    // drops the moved-from entries.
    for (auto& [name, stream] : s.music) s.mixer->AddMusic(name, std::move(stream));
    s.music.clear();
    return *s.mixer;
}

void callback(void*, Uint8* stream, int bytes) {
    State& s = state();
    std::lock_guard g(s.lock);
    auto* out = reinterpret_cast<int16_t*>(stream);
    // The device is opened with one channel, so a frame is one 16-bit sample: 1024 bytes are 512
    // frames.
    size_t frames = size_t(bytes) / sizeof(int16_t);
    // While a recording runs, the recording owns the mix.
    if (!s.mixer || s.recording) {
        std::fill(out, out + frames, int16_t(0));
        return;
    }
    s.mixer->Mix(out, frames);
}

}  // namespace

// A closed gate drops the request before the observer hears of it. With no device and no recording
// nothing is mixed, but the observer is still told. An unknown name is looked up only when there
// is an output, and is warned about once per name.
void Play(std::string_view name, float volume, float pitch) {
    State& s = state();
    if (s.gate && !s.gate()) return;
    bool output;
    {
        std::lock_guard g(s.lock);
        output = s.device != 0 || s.recording;
        if (output && !mixer(s).HasSound(name)) {
            if (s.unknownReported.insert(std::string(name)).second)
                Log::Warning("audio: no sound named \"" + std::string(name) + "\"");
            return;
        }
        if (output) mixer(s).Play(name, volume, pitch);
    }
    // Called after the lock is released: the mutex is not recursive, so an observer that plays
    // another sound would otherwise block on it.
    if (s.observer) s.observer(name, volume);
}

void SetLoop(std::string_view name, float volume) {
    State& s = state();
    bool on = !s.gate || s.gate();
    std::lock_guard g(s.lock);
    // A closed gate still passes the loop on, at volume 0, so a loop already running is turned
    // down rather than left as it was.
    if (s.device != 0 || s.recording) mixer(s).SetLoop(name, on ? volume : 0.f);
}

Status LoadMusic(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // A directory that cannot be opened sets ec and gives no entries, so the failure is returned
    // below with nothing loaded.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".ogg") files.push_back(e.path());
    if (ec) return Status::Fail(dir + ": " + ec.message());
    std::string errors;
    State& s = state();
    for (const fs::path& f : files) {
        auto m = MusicStream::Load(f.string());
        // A file that fails to load does not stop the others; its error is joined to the rest and
        // the good files stay usable.
        if (!m) {
            errors += (errors.empty() ? "" : "; ") + m.Error();
            continue;
        }
        std::lock_guard g(s.lock);
        // The file name without its extension becomes the music's name. Without a mixer the stream
        // waits in the map until mixer() collects it.
        if (s.mixer)
            s.mixer->AddMusic(f.stem().string(), std::move(m.Value()));
        else
            s.music[f.stem().string()] = std::move(m.Value());
    }
    if (!errors.empty()) return Status::Fail(errors);
    return {};
}

void SetMusic(std::string_view name) {
    State& s = state();
    // The two gates act apart: the music gate switches music on or off in the mixer, while the
    // sound gate replaces the name with an empty one.
    bool sound = !s.gate || s.gate(), music = !s.musicGate || s.musicGate();
    std::lock_guard g(s.lock);
    if (s.device == 0 && !s.recording) return;
    Mixer& m = mixer(s);
    m.SetMusicOn(music);
    m.SetMusic(sound ? name : std::string_view());
}

void SetMusicGate(std::function<bool()> musicOn) { state().musicGate = std::move(musicOn); }

bool HasMusic(std::string_view name) {
    State& s = state();
    std::lock_guard g(s.lock);
    return s.music.count(std::string(name)) || (s.mixer && s.mixer->HasMusic(name));
}

void SetStem(Stem stem) {
    State& s = state();
    std::lock_guard g(s.lock);
    s.stem = stem;
    if (s.mixer) s.mixer->SetStem(stem);
}

void StopAll() {
    State& s = state();
    std::lock_guard g(s.lock);
    if (s.mixer) s.mixer->StopAll();
}

void SetGate(std::function<bool()> soundOn) { state().gate = std::move(soundOn); }

bool SoundOn() {
    State& s = state();
    return !s.gate || s.gate();
}

Status OpenDevice() {
    State& s = state();
    if (s.device) return {};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Status::Fail(std::string("no audio: ") + SDL_GetError());
    {
        std::lock_guard g(s.lock);
        // Built before the device starts, since the callback never builds a mixer and would play
        // silence without one.
        mixer(s);
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 11 ms: short enough that a tap and its click feel as one
    want.callback = callback;
    // No changes allowed: SDL converts to what the device wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Status::Fail("no audio device: " + why);
    }
    s.device = id;
    // SDL opens devices paused, so this call starts playback, unless SetPaused was called earlier.
    SDL_PauseAudioDevice(id, s.paused ? 1 : 0);
    return {};
}

void CloseDevice() {
    State& s = state();
    if (!s.device) return;
    // Closed without holding the lock: SDL waits for a running callback to end, and that callback
    // may itself be waiting for the lock.
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DeviceOpen() { return state().device != 0; }

void SetPaused(bool paused) {
    State& s = state();
    s.paused = paused;
    if (s.device) SDL_PauseAudioDevice(s.device, paused ? 1 : 0);
}

bool Paused() { return state().paused; }

// Needs no device: the mixer is built here if nothing has built it yet.
void BeginRecording() {
    State& s = state();
    std::lock_guard g(s.lock);
    // A recording starts from silence: the same run gives the same bytes.
    mixer(s).Reset();
    s.recording = true;
    s.recorded.clear();
    s.stream.reset();
    s.pendingSamples = 0;
}

void AdvanceRecording(float seconds) {
    State& s = state();
    std::lock_guard g(s.lock);
    if (!s.recording || !(seconds > 0)) return;
    // Carrying the fraction keeps the length from drifting: two steps worth 367.5 samples mix 367
    // and then 368, 735 in all.
    s.pendingSamples += double(seconds) * kSampleRate;
    auto n = size_t(std::floor(s.pendingSamples));
    s.pendingSamples -= double(n);
    // When streaming, the buffer is overwritten at each step; otherwise the new samples go after
    // those already kept.
    size_t at = s.stream ? 0 : s.recorded.size();
    s.recorded.resize(at + n);
    mixer(s).Mix(s.recorded.data() + at, n);
    // A failed write is kept by the stream and told by FinishRecording.
    if (s.stream) s.stream->Append(s.recorded.data(), n);
}

Status StreamRecordingTo(const std::string& path) {
    State& s = state();
    std::lock_guard g(s.lock);
    auto stream = WavStream::Open(path, kSampleRate, 1);
    if (!stream) return Status::Fail(stream.Error());
    s.stream = std::move(stream.Value());
    // Samples mixed before the file was opened are written first, so the file starts where the
    // recording did. If opening fails, the recording goes on in memory.
    s.stream->Append(s.recorded.data(), s.recorded.size());
    s.recorded.clear();
    return {};
}

// Closes the file only; the recording itself runs on until EndRecording.
Status FinishRecording() {
    State& s = state();
    std::lock_guard g(s.lock);
    if (!s.stream) return Status::Fail("no recording is being written");
    Status st = s.stream->Finish();
    s.stream.reset();
    return st;
}

Status WriteRecording(const std::string& path) {
    State& s = state();
    std::lock_guard g(s.lock);
    return WriteWav(path, s.recorded, kSampleRate, 1);
}

void EndRecording() {
    State& s = state();
    std::lock_guard g(s.lock);
    s.recording = false;
    s.stream.reset();  // unfinished: its temporary goes
    s.recorded.clear();
    // clear() keeps the capacity, and a long recording's buffer can be large, so the memory is
    // asked back.
    s.recorded.shrink_to_fit();
    // Keeps sounds begun in the recording from running on into the device, which owns the mix
    // again.
    if (s.mixer) s.mixer->StopAll();
}

bool Recording() { return state().recording; }

void SetObserver(std::function<void(std::string_view, float)> observer) { state().observer = std::move(observer); }

}  // namespace engine::audio
