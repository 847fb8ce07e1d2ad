// Audio/Mix/<voices>: one device buffer (512 samples, 10.7 ms at 48 kHz)
// mixed from that many voices of the longest sound. Audio/MixMusic: the same
// buffer with the play loop decoding under it. Audio/Synthesize: making
// every sound at start-up. Audio/LoadMusic: opening every piece of music at
// start-up (the decoding itself happens as the music plays). Game/Feedback/<level>/<0|1>: a whole autoplayed
// level headless without (0) and with (1) the feedback view and a recording
// of the sound, to show what the effects cost the simulation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/Game.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace {

void mix(benchmark::State& state) {
    engine::audio::Mixer m({48000, 16, 16, 1});
    m.AddSound(engine::audio::Synthesize("win", 48000));
    std::vector<int16_t> out(512);
    int voices = int(state.range(0));
    for (auto _ : state) {
        if (m.ActiveVoices() < voices) {
            state.PauseTiming();
            while (m.ActiveVoices() < voices) m.Play("win", 0.5f, 1 + 0.01f * float(m.ActiveVoices()));
            state.ResumeTiming();
        }
        m.Mix(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(mix)->Name("Audio/Mix")->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

void mixMusic(benchmark::State& state) {
    engine::audio::Mixer m({48000, 16, 16, 1});
    auto music = engine::audio::MusicStream::Load(std::string(BURROW_CONTENT_DIR) + "/music/world1.ogg");
    if (!music) {
        state.SkipWithError(music.Error().c_str());
        return;
    }
    m.AddMusic("world1", std::move(music.Value()));
    m.SetMusic("world1");
    std::vector<int16_t> out(512);
    for (auto _ : state) {
        m.Mix(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(mixMusic)->Name("Audio/MixMusic")->Unit(benchmark::kMicrosecond);

void loadMusic(benchmark::State& state) {
    const std::string dir = std::string(BURROW_CONTENT_DIR) + "/music";
    for (auto _ : state) {
        std::vector<std::unique_ptr<engine::audio::MusicStream>> all;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".ogg")
                if (auto m = engine::audio::MusicStream::Load(e.path().string())) all.push_back(std::move(m.Value()));
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(loadMusic)->Name("Audio/LoadMusic")->Unit(benchmark::kMillisecond);

void synthesize(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& name : engine::audio::SoundNames())
            benchmark::DoNotOptimize(engine::audio::Synthesize(name, 48000));
}
BENCHMARK(synthesize)->Name("Audio/Synthesize")->Unit(benchmark::kMillisecond);

void feedback(benchmark::State& state) {
    engine::Log::SetConsole(false);
    auto dir = std::filesystem::temp_directory_path() / ("burrow-bench-feedback-" + std::to_string(::getpid()));
    bool effects = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        burrow::Options o;
        o.Headless = o.Autoplay = true;
        o.Level = int(state.range(0));
        o.DataDir = dir.string();
        o.Effects = effects;
        if (effects) o.AudioOut = (dir / "a.wav").string();
        state.ResumeTiming();
        auto game = burrow::HeadlessGame::Start(o);
        if (!game) {
            state.SkipWithError(game.Error().c_str());
            break;
        }
        while (game.Value()->Step()) {
        }
        state.PauseTiming();
        game.Value()->Finish();
        game.Value().reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(feedback)
    ->Name("Game/Feedback")
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
