// UI dispatch and level reports: what the HUD costs per frame.
#include <benchmark/benchmark.h>

#include "analytics/LevelReports.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SceneInput.h"
#include "engine/platform/RecordingAnalytics.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// A canvas with n buttons in rows of 10, each with an icon image inside.
ui::Canvas* buildHud(Scene& s, int n) {
    auto* root = s.CreateObject("Canvas");
    auto* canvas = root->AddComponent<ui::Canvas>();
    for (int i = 0; i < n; ++i) {
        auto* o = s.CreateObject("Button", root);
        auto* r = o->AddComponent<ui::RectTransform>();
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->Pivot = {0, 0};
        r->Offset = {float(i % 10) * 72, float(i / 10) * 72};
        r->Size = {64, 64};
        o->AddComponent<ui::Image>();
        o->AddComponent<ui::Button>()->OnClick.AddListener([] {});
        auto* icon = s.CreateObject("Icon", o);
        icon->AddComponent<ui::Image>();
        // Built, not assigned: g++ 12 at -O3 warns falsely on a short literal assigned over a string.
        icon->AddComponent<ui::Text>()->Value = std::string(1, 'x');
    }
    return canvas;
}

void Flow_HitTest(benchmark::State& state) {
    Time::Reset();
    Scene s;
    auto* canvas = buildHud(s, int(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        x = x > 700 ? 0 : x + 7;
        benchmark::DoNotOptimize(canvas->HitTest({x, 100}));
    }
}
BENCHMARK(Flow_HitTest)->Name("Flow/HitTest")->Arg(10)->Arg(100);

// Whole frames of a scene that holds only the HUD while a finger taps and
// drags over it: the UI's share of a game frame.
void Flow_UiFrame(benchmark::State& state) {
    Time::Reset();
    Input::Reset();
    Scene s;
    LatchInputEachFrame(s);
    buildHud(s, int(state.range(0)));
    s.Frame(1.f / 60);
    int frame = 0;
    for (auto _ : state) {
        int k = frame++ % 40;
        Input::SetPointer(k < 30, {float(k) * 20, 100});
        s.Frame(1.f / 60);
    }
    Input::Reset();
}
BENCHMARK(Flow_UiFrame)->Name("Flow/UiFrame")->Arg(10)->Arg(100);

// One finish report to both services (the work a win adds to its frame).
void Flow_LevelReport(benchmark::State& state) {
    RecordingStatisticsService stats;
    RecordingAppEventsService app;
    ScopedCurrent<StatisticsService> s1(&stats);
    ScopedCurrent<AppEventsService> s2(&app);
    for (auto _ : state) {
        LevelReports::SendLevelComplete(3, 12.5f);
        if (stats.Events.size() > 4096) {
            stats.Events.clear();
            app.Events.clear();
        }
    }
}
BENCHMARK(Flow_LevelReport)->Name("Flow/LevelReport/recording");

}  // namespace
