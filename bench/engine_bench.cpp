// Engine/Step: one frame of a scene with 10,000 stepping components and
// 10,000 routines waiting a frame each; the two halves are also measured
// alone, to give the cost of one component step and of one routine resume.
#include <benchmark/benchmark.h>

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

// Only waits: never on the frame-step list.
class Sleeper : public engine::Component {
    BURROW_COMPONENT(Sleeper)
public:
    int Resumes = 0;
    engine::Routine waitEveryFrame() {
        for (;;) {
            co_await engine::NextFrame{};
            ++Resumes;
        }
    }
};

enum Load { Both, ComponentsOnly, RoutinesOnly };

void stepScene(benchmark::State& state, Load load) {
    engine::Time::Reset();
    engine::Scene scene;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        engine::GameObject* o = scene.CreateObject("t");
        if (load == RoutinesOnly) {
            auto* s = o->AddComponent<Sleeper>();
            s->StartRoutine(s->waitEveryFrame());
        } else {
            auto* t = o->AddComponent<Ticker>();
            if (load == Both) t->StartRoutine(t->waitEveryFrame());
        }
    }
    scene.Frame(1.f / 60.f);  // everything started
    for (auto _ : state) scene.Frame(1.f / 60.f);
    // items_per_second: component steps and/or routine resumes.
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
}  // namespace

BURROW_REGISTER(Ticker) {}
BURROW_REGISTER(Sleeper) {}

static void BM_Step(benchmark::State& s) { stepScene(s, Both); }
static void BM_StepComponents(benchmark::State& s) { stepScene(s, ComponentsOnly); }
static void BM_StepRoutines(benchmark::State& s) { stepScene(s, RoutinesOnly); }
BENCHMARK(BM_Step)->Name("Engine/Step")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepComponents)->Name("Engine/Step/components")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepRoutines)->Name("Engine/Step/routines")->Arg(10000)->Unit(benchmark::kMicrosecond);
