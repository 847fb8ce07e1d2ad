// Engine/Step: one frame of a scene with 10,000 stepping components and
// 10,000 routines waiting a frame each.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace {
class Ticker : public engine::Component {
    BURROW_COMPONENT(Ticker)
public:
    int Ticks = 0;
    int Resumes = 0;
    engine::Routine waitEveryFrame() {
        for (;;) {
            co_await engine::NextFrame{};
            ++Resumes;
        }
    }

protected:
    void Update() override { ++Ticks; }
};
}  // namespace

BURROW_REGISTER(Ticker) {}

static void BM_EngineStep(benchmark::State& state) {
    engine::Time::Reset();
    engine::Scene scene;
    const int n = int(state.range(0));
    std::vector<Ticker*> tickers;
    for (int i = 0; i < n; ++i) {
        auto* t = scene.CreateObject("t")->AddComponent<Ticker>();
        t->StartRoutine(t->waitEveryFrame());
        tickers.push_back(t);
    }
    scene.Frame(1.f / 60.f);  // everything started
    for (auto _ : state) scene.Frame(1.f / 60.f);
    state.counters["ns_per_component"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(tickers[0]->Ticks);
}
BENCHMARK(BM_EngineStep)->Name("Engine/Step")->Arg(10000)->Unit(benchmark::kMicrosecond);
