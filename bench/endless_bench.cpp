// Levels past the list's end. Endless/QuickCheck/<which>: the quick check of
// one level (the stand-in level, and generated levels in turn), board text to
// verdict. Endless/Build: one endless level made from its stored level, as the
// worker makes it while the win panel shows (sketches tried, checked, written).
// Endless/Prepare: what the frame that asks for the next level pays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/EndlessLevelSource.h"
#include "tools/LevelGenerator.h"
#include "tools/LevelWriter.h"
#include "tools/QuickCheck.h"

using namespace burrow;

namespace {

void QuickCheckStandIn(benchmark::State& state) {
    LevelSketch s = EndlessFallbackSketch(100);
    std::string board = LevelBoardJson(s);
    for (auto _ : state) benchmark::DoNotOptimize(QuickCheck(s, board));
}

void QuickCheckGenerated(benchmark::State& state) {
    std::vector<EndlessContent> levels;
    for (int l = 100; l < 132; ++l) levels.push_back(MakeEndlessContent(l, GenerateSketch));
    size_t i = 0;
    for (auto _ : state) {
        const EndlessContent& c = levels[i++ % levels.size()];
        benchmark::DoNotOptimize(QuickCheck(c.Sketch, c.BoardText));
    }
}

void Build(benchmark::State& state) {
    int level = 100;
    int tries = 0;
    for (auto _ : state) {
        EndlessContent c = MakeEndlessContent(level++, GenerateSketch);
        tries += c.Tries;
        benchmark::DoNotOptimize(c.TemplateText.data());
    }
    state.counters["sketches_per_level"] = double(tries) / double(std::max<int64_t>(1, state.iterations()));
}

void Prepare(benchmark::State& state) {
    int level = 100;
    for (auto _ : state) {
        EndlessLevelSource source(GenerateSketch);
        source.Prepare(level++);  // the frame's part: the worker is started
        state.PauseTiming();
        benchmark::DoNotOptimize(source.Content(level - 1).TemplateText.data());
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(QuickCheckStandIn)->Name("Endless/QuickCheck/standIn")->Unit(benchmark::kMillisecond);
BENCHMARK(QuickCheckGenerated)->Name("Endless/QuickCheck/generated")->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Name("Endless/Build")->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(Prepare)->Name("Endless/Prepare")->Unit(benchmark::kMicrosecond)->Iterations(16);
