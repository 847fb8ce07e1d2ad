// Crowds/Fight/60v60: a fight of 60 against 60 characters on real agents, from
// the order to go until one side is gone, as frames of simulation per second.
// Crowds/RoutingSearch/cells:20/layout:L: the routing loop's per-frame search
// while the crowd waits for a channel: 20 free candidate cells, one path query
// each; layout 0 every pit joined, 1 nothing dug, 2 channels dug that stop short
// of the pits (see RoutingSearch); ground:1 changes the surface before every
// search (as while the player digs), ground:0 leaves it (the crowd waits).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "crowds/BaseCellController.h"
#include "crowds/CharacterAnimationController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

using namespace engine;

namespace {

constexpr float kStep = 1.f / 60.f;

// A scene with a navigation surface over floor rectangles (one unit per board cell).
struct CrowdWorld {
    std::unique_ptr<Scene> scene;
    NavSurface* surface = nullptr;
    GameObject* floor = nullptr;

    ~CrowdWorld() { Log::SetConsole(true); }
    explicit CrowdWorld(const std::vector<std::array<float, 4>>& rects) {
        Time::Reset();
        Random::Seed(1);
        Log::SetConsole(false);  // the routing has no level flow here and says so
        scene = std::make_unique<Scene>();
        scene->HoldAwake(true);
        floor = scene->CreateObject("floor");
        floor->AddComponent<MeshFilter>();
        setFloor(rects);
        GameObject* s = scene->CreateObject("surface");
        surface = s->AddComponent<NavSurface>();
        NavBuildSettings b = NavBuildSettings::ForBoardCell(1.0f);
        surface->CellSize = b.CellSize;
        surface->CellHeight = b.CellHeight;
        surface->AgentRadius = b.AgentRadius;
        surface->AgentHeight = b.AgentHeight;
        surface->AgentMaxClimb = b.AgentMaxClimb;
        surface->PlacementRadius = b.PlacementRadius;
        surface->Sources.emplace_back(floor);
        scene->HoldAwake(false);
        scene->AwakeAll(floor);
        scene->AwakeAll(s);
        surface->BuildNavMesh();
    }

    void setFloor(const std::vector<std::array<float, 4>>& rects) {
        auto mesh = std::make_shared<Mesh>();
        std::vector<Vec3> v;
        std::vector<int> t;
        for (auto& r : rects) {
            int b = int(v.size());
            v.insert(v.end(), {{r[0], 0, r[1]}, {r[2], 0, r[1]}, {r[2], 0, r[3]}, {r[0], 0, r[3]}});
            for (int i : {0, 2, 1, 0, 3, 2}) t.push_back(b + i);
        }
        mesh->SetVertices(v);
        mesh->SetTriangles(t);
        floor->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    }

    CharactersController* character(Vec3 p) {
        scene->HoldAwake(true);
        GameObject* o = scene->CreateObject("character");
        o->transform()->SetPosition(p);
        auto* a = o->AddComponent<NavAgent>();
        a->Surface = surface;
        a->Speed = 4;
        a->Acceleration = 30;
        a->Radius = 0.15f;
        a->Height = 1;
        a->StoppingDistance = 0.5f;
        a->Enabled = false;
        auto* c = o->AddComponent<CharactersController>();
        o->AddComponent<Animator>();
        o->AddComponent<CharacterAnimationController>();
        scene->HoldAwake(false);
        scene->AwakeAll(o);
        return c;
    }
    // n characters in rows of ten around centre.
    CharacterCell* cell(CharacterType type, Vec3 centre, int n) {
        scene->HoldAwake(true);
        GameObject* o = scene->CreateObject("cell");
        GameObject* pt = scene->CreateObject("point", o);
        pt->transform()->SetPosition(centre);
        auto* c = o->AddComponent<CharacterCell>();
        c->CellPosition = pt;
        c->CellType = type;
        scene->HoldAwake(false);
        scene->AwakeAll(o);
        for (int i = 0; i < n; ++i)
            c->CurentCharacters.emplace_back(
                character(centre + Vec3{(float(i % 10) - 4.5f) * 0.6f, 0, (float(i / 10) - 2.5f) * 0.6f}));
        return c;
    }
    // One frame as the game runs it: the surface rebuilt (nothing changed here), then the frame.
    void frame() {
        surface->BuildNavMesh();
        scene->Frame(kStep);
    }
};

void Fight60v60(benchmark::State& state) {
    const int n = int(state.range(0));
    long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CrowdWorld w({{0, 0, 12, 8}, {20, 0, 32, 8}, {12, 2, 20, 6}});
        GameObject* controller = w.scene->CreateObject("fights");
        controller->AddComponent<FightController>();
        CharacterCell* base = w.cell(CharacterType::Player, {6, 0, 4}, n);
        CharacterCell* enemy = w.cell(CharacterType::Enemy, {26, 0, 4}, n);
        w.frame();
        base->SetCharacters();
        enemy->SetCharacters();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        base->GoToCell(enemy);
        long f = 0;
        while (enemy->CharacterCount() > 0 && base->CharacterCount() > 0 && f < 60 * 120) {
            w.frame();
            ++f;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += f;
        state.PauseTiming();
        if (enemy->CharacterCount() > 0 && base->CharacterCount() > 0) state.SkipWithError("the fight did not end");
        w.scene.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["frames_per_s"] = double(frames) / seconds;
    state.counters["ms_per_frame"] = 1000.0 * seconds / double(frames);
}

enum class Layout { Joined, Apart, ChannelsApart };

void RoutingSearch(benchmark::State& state) {
    const int candidates = int(state.range(0));
    const Layout layout = Layout(state.range(1));
    const bool groundChanges = state.range(2) != 0;
    // The base pit in the middle; candidate pits along a square ring 30 units
    // out. Joined: a cross and the ring of channels reach every pit. Apart: no
    // channels. ChannelsApart: the channels are dug but stop short of the pits,
    // so every query is a partial path over a large connected area (the worst case).
    std::vector<std::array<float, 4>> rects = {{-4, -4, 4, 4}};
    std::vector<Vec3> points;
    for (int i = 0; i < candidates; ++i) {
        int side = i % 4, k = i / 4, perSide = (candidates + 3) / 4;
        float t = -24.f + 48.f * (float(k) + 0.5f) / float(perSide);
        Vec3 p = side == 0   ? Vec3{t, 0, -30}
                 : side == 1 ? Vec3{30, 0, t}
                 : side == 2 ? Vec3{t, 0, 30}
                             : Vec3{-30, 0, t};
        points.push_back(p);
        rects.push_back({p.x - 2, p.z - 2, p.x + 2, p.z + 2});
    }
    if (layout != Layout::Apart) {
        // The ring runs through the pits when joined, 6 units inside them otherwise.
        float r = layout == Layout::Joined ? 30.f : 24.f;
        rects.push_back({-1, -r, 1, r});
        rects.push_back({-r, -1, r, 1});
        rects.push_back({-r - 1, -r - 1, r + 1, -r + 1});
        rects.push_back({-r - 1, r - 1, r + 1, r + 1});
        rects.push_back({-r - 1, -r - 1, -r + 1, r + 1});
        rects.push_back({r - 1, -r - 1, r + 1, r + 1});
    }
    CrowdWorld w(rects);
    CharacterCell* base = w.cell(CharacterType::Player, {0, 0, 0}, 10);
    std::vector<CharacterCell*> cells;
    for (Vec3 p : points) cells.push_back(w.cell(CharacterType::Collectable, p, 0));
    w.scene->HoldAwake(true);
    GameObject* o = w.scene->CreateObject("routing");
    auto* routing = o->AddComponent<BaseCellController>();
    routing->BaseCell = base;
    for (auto* c : cells) routing->AnotherCells.emplace_back(c);
    w.scene->HoldAwake(false);
    w.scene->AwakeAll(o);
    w.frame();
    base->SetCharacters();
    w.frame();
    std::vector<CharacterCell*> found;
    found.reserve(cells.size());
    int hits = 0;
    std::vector<std::array<float, 4>> dug = rects;
    for (auto _ : state) {
        if (groundChanges) {
            // A pit far from everything, dug and filled in turn: a new surface version.
            state.PauseTiming();
            if (dug.size() == rects.size())
                dug.push_back({40, 40, 44, 44});
            else
                dug.pop_back();
            w.setFloor(dug);
            w.surface->BuildNavMesh();
            state.ResumeTiming();
        }
        routing->AdmisibleCell(found);
        CharacterCell* nearest = routing->GetNearestCell(found, base->CurentCharacters[0]->Position());
        hits = int(found.size());
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["reachable_cells"] = hits;
    state.counters["per_candidate"] = benchmark::Counter(
        double(candidates), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(Fight60v60)->Name("Crowds/Fight")->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RoutingSearch)
    ->Name("Crowds/RoutingSearch")
    ->Args({20, int(Layout::Joined), 0})
    ->Args({20, int(Layout::Apart), 0})
    ->Args({20, int(Layout::ChannelsApart), 0})
    ->Args({20, int(Layout::Joined), 1})
    ->Args({20, int(Layout::Apart), 1})
    ->Args({20, int(Layout::ChannelsApart), 1})
    ->ArgNames({"cells", "layout", "ground"})
    ->Unit(benchmark::kMicrosecond);
