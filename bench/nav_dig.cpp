// Navigation work of a digging frame: a finger drags a channel across an N × N
// board of a level in play (pre-cut pits for its crowds, two channels dug
// earlier) while 60 agents in a pit follow the channel toward the far pit. Each frame: the part meshes that changed are
// handed to the surface (finding the changed tiles), the surface is rebuilt (full or incremental) and the crowd steps.
// Building the part meshes is the board's work and is left out of the timing.
// The surface, the agents, the cell size and the wall height are those of the
// first shipped level, read from its template. Times are the thread's CPU time.

#include "bench/BenchClock.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavSurface.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using navtest::TestBoard;

namespace {

constexpr float Dt = 1.f / 60.f;

// What a shipped level authors for its navigation: the surface's settings, one
// character's agent, the world size of a board cell and the height of its walls.
struct LevelNav {
    NavBuildSettings Settings;
    NavCrowdSettings Crowd;
    NavAgentParams Agent;
    float Cell = 1;
    float Wall = 0.36f;
    int CellsPerPart = 512;
};

const LevelNav& levelNav() {
    static const LevelNav nav = [] {
        LevelNav out;
        Scene scene;
        ContentLoader loader(scene);
        auto level = loader.LoadTemplate("levels/level01");
        if (!level) {
            std::fprintf(stderr, "nav bench: no shipped level: %s\n", level.Error().c_str());
            std::abort();
        }
        GameObject* root = level.Value();
        auto* surface = root->GetComponentInChildren<NavSurface>();
        auto* board = root->GetComponentInChildren<TestCreateMultipleNodeRenderer>();
        auto* agent = root->GetComponentInChildren<NavAgent>();
        if (!surface || !board || !agent || board->PartRenderer.empty()) {
            std::fprintf(stderr, "nav bench: level01 lacks its surface, board or agents\n");
            std::abort();
        }
        out.Settings = surface->BuildSettings();
        out.Crowd = surface->CrowdSettings();
        out.Crowd.MaxAgents = std::max(out.Crowd.MaxAgents, 512);  // see DigScene for more
        out.Agent = agent->Params();
        out.Cell = board->transform()->LocalScale().x;
        // Mesh z runs 0 .. 6 up a wall; the part's z scale makes it world height.
        MeshPartRenderer* part = board->PartRenderer[0].Get();
        if (part) out.Wall = 6.f * std::fabs(part->transform()->LocalScale().z) * out.Cell;
        out.CellsPerPart = std::max(1, board->AmountOnRow * board->AmountOnRow / int(board->PartRenderer.size()));
        return out;
    }();
    return nav;
}

struct FrameTimes {
    std::vector<double> Seconds, Surface, Crowd, Find;
    long Tiles = 0, Replanned = 0, Touched = 0, Swapped = 0, Searches = 0, Flat = 0, Kept = 0, Frames = 0;
    int MaxInvalid = 0;

    void Report(benchmark::State& state) {
        if (Seconds.empty()) return;
        auto at = [](std::vector<double> s, double q) {
            if (s.empty()) return 0.0;
            std::sort(s.begin(), s.end());
            return s[std::min(s.size() - 1, size_t(q * double(s.size() - 1) + 0.5))] * 1e6;
        };
        state.counters["median_us"] = at(Seconds, 0.5);
        state.counters["p99_us"] = at(Seconds, 0.99);
        if (!Surface.empty()) {
            // The surface update alone (finding changed tiles + rebuilding them) and the crowd alone.
            state.counters["surface_median_us"] = at(Surface, 0.5);
            state.counters["surface_p99_us"] = at(Surface, 0.99);
            state.counters["crowd_median_us"] = at(Crowd, 0.5);
            state.counters["find_median_us"] = at(Find, 0.5);
            // Frames that update two parts, or a part with much in it, weigh in the mean.
            double findSum = 0;
            for (double f : Find) findSum += f;
            state.counters["find_mean_us"] = findSum / double(Find.size()) * 1e6;
        }
        state.counters["tiles_built_per_frame"] = double(Tiles) / double(Frames);
        state.counters["tiles_swapped_per_frame"] = double(Swapped) / double(Frames);
        state.counters["replanned_per_frame"] = double(Replanned) / double(Frames);
        state.counters["touched_per_frame"] = double(Touched) / double(Frames);
        state.counters["searches_per_frame"] = double(Searches) / double(Frames);
        state.counters["tiles_flat_per_frame"] = double(Flat) / double(Frames);
        state.counters["tiles_kept_per_frame"] = double(Kept) / double(Frames);
        state.counters["agents_invalid_max"] = MaxInvalid;
    }
};

// The board, its part meshes and the surface with its crowd.
struct DigScene {
    DigScene(int n, int agentCount, bool levelLike = true, int maxAgents = 0)
        : nav(levelNav()),
          board(n, std::max(1, n * n / nav.CellsPerPart), nav.Cell, nav.Wall),
          world(nav.Settings),
          crowd(world, crowdSettings(nav, maxAgents)),
          ids(board.Parts),
          verts(board.Parts),
          idx(board.Parts) {
        row = n / 2;
        board.DigRect(2, row - 3, 8, row + 3);          // the crowd's pit
        board.DigRect(n - 9, row - 3, n - 3, row + 3);  // the far pit
        if (levelLike) {
            // The rest of a level in play: pre-cut pits of 7 × 7 cells for the other
            // crowds, about one per 600 cells, and a channel dug earlier.
            for (int y = 5; y + 7 < n; y += 24)
                for (int x = 10 + (y / 24 % 2) * 12; x + 7 < n; x += 24)
                    if (std::abs(y + 3 - row) > 8) board.DigRect(x, y, x + 6, y + 6);
            board.DigRect(n / 4, 2, n / 4 + 2, n - 3);
        }
        for (int k = 0; k < board.Parts; ++k) {
            board.BuildPart(k, verts[k], idx[k]);
            ids[k] = world.AddSource(verts[k], idx[k], board.ToWorld());
        }
        board.ClearDirty();
        world.Rebuild(NavRebuildMode::Full);
        for (int i = 0; i < agentCount; ++i) {
            Vec3 at = board.CellCenter(3 + i % 5, row - 2 + (i / 5) % 5) +
                      Vec3{0.4f * float(i / 25), 0, 0.2f * float(i / 25)} * nav.Cell;
            NavAgentId a = crowd.AddAgent(at, nav.Agent);
            crowd.SetDestination(a, board.CellCenter(n - 6, row));
        }
        finger = 8.f;
        for (int i = 0; i < 30; ++i) crowd.Update(Dt);  // settle into the pit
    }

    static NavCrowdSettings crowdSettings(const LevelNav& nav, int maxAgents) {
        NavCrowdSettings s = nav.Crowd;
        s.MaxAgents = std::max(s.MaxAgents, maxAgents);
        return s;
    }

    bool Done() const { return finger >= float(board.N - 9); }

    // The board's share of a frame: dig under the finger and rejoin the changed parts.
    void Dig() {
        board.DigDisc(finger, float(row) + 0.5f, 1.5f);
        finger += 1.f;
        for (int k = 0; k < board.Parts; ++k)
            if (board.PartDirty(k)) board.BuildPart(k, verts[k], idx[k]);
    }

    // The navigation share, timed.
    void Navigate(NavRebuildMode mode, FrameTimes& t) {
        const double start = BenchThreadSeconds();
        for (int k = 0; k < board.Parts; ++k)
            if (board.PartDirty(k)) world.UpdateSource(ids[k], verts[k], idx[k], board.ToWorld());
        const double found = BenchThreadSeconds();
        NavRebuildStats s = world.Rebuild(mode);
        const double mid = BenchThreadSeconds();
        crowd.Update(Dt);
        const double end = BenchThreadSeconds();
        t.Surface.push_back(mid - start);
        t.Crowd.push_back(end - mid);
        t.Find.push_back(found - start);
        board.ClearDirty();
        t.Seconds.push_back(end - start);
        t.Tiles += s.TilesBuilt;
        t.Swapped += s.TilesSwapped;
        t.Flat += s.TilesFlat;
        t.Kept += s.TilesKept;
        t.Replanned += crowd.LastStats().Replanned;
        t.Touched += crowd.LastStats().Touched;
        t.Searches += crowd.LastStats().Searches;
        t.MaxInvalid = std::max(t.MaxInvalid, crowd.LastStats().Invalid);
        ++t.Frames;
    }

    const LevelNav& nav;
    TestBoard board;
    NavWorld world;
    NavCrowd crowd;
    std::vector<NavSourceId> ids;
    std::vector<std::vector<Vec3>> verts;
    std::vector<std::vector<uint32_t>> idx;
    int row = 0;
    float finger = 0;
};

void digFrame(benchmark::State& state, NavRebuildMode mode, int n, int agents) {
    Log::SetConsole(false);
    FrameTimes times;
    auto scene = std::make_unique<DigScene>(n, agents);
    for (auto _ : state) {
        if (scene->Done()) {
            state.PauseTiming();
            scene = std::make_unique<DigScene>(n, agents);
            state.ResumeTiming();
        }
        scene->Dig();
        scene->Navigate(mode, times);
        state.SetIterationTime(times.Seconds.back());
    }
    times.Report(state);
    Log::SetConsole(true);
}

// Side by side per board size; one drag from edge to edge (N - 17 frames) per run, twice.
const int registered = [] {
    for (int n : {64, 128, 256})
        for (NavRebuildMode mode : {NavRebuildMode::Full, NavRebuildMode::Incremental}) {
            std::string name = std::string("Nav/DigFrame/") +
                               (mode == NavRebuildMode::Full ? "full/" : "incremental/") + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), [mode, n](benchmark::State& s) { digFrame(s, mode, n, 60); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(2 * (n - 17));
        }
    // The crowds of a level with gates: 500 agents waiting in and around the pit
    // while the channel is dug toward them (goal: p99_us at most 1000).
    benchmark::RegisterBenchmark("Nav/DigFrame/incremental/64/agents:500",
                                 [](benchmark::State& s) { digFrame(s, NavRebuildMode::Incremental, 64, 500); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(2 * (64 - 17));
    return 0;
}();

// DetourCrowd with N agents walking back and forth between two pits joined by
// a channel five cells wide; time per iteration is one crowd update.
void BM_Crowd(benchmark::State& state) {
    Log::SetConsole(false);
    const int agents = int(state.range(0));
    DigScene scene(64, 0, false, agents);
    const int row = scene.row;
    scene.board.DigRect(2, row - 10, 21, row + 10);
    scene.board.DigRect(42, row - 10, 61, row + 10);
    scene.board.DigRect(21, row - 2, 42, row + 2);
    for (int k = 0; k < scene.board.Parts; ++k) {
        scene.board.BuildPart(k, scene.verts[k], scene.idx[k]);
        scene.world.UpdateSource(scene.ids[k], scene.verts[k], scene.idx[k], scene.board.ToWorld());
    }
    scene.world.Rebuild();
    const Vec3 ends[2] = {scene.board.CellCenter(11, row), scene.board.CellCenter(52, row)};
    std::vector<NavAgentId> ids;
    std::vector<int> goal;
    // Each pit holds half of the crowd on a grid of 0.75 cells.
    const int side = int(std::ceil(std::sqrt(double(agents) / 2)));
    for (int i = 0; i < agents; ++i) {
        int pit = i % 2, k = i / 2;
        Vec3 at = ends[pit] +
                  Vec3{0.75f * float(k % side - side / 2), 0, 0.75f * float(k / side - side / 2)} * scene.nav.Cell;
        ids.push_back(scene.crowd.AddAgent(at, scene.nav.Agent));
        goal.push_back(1 - pit);
        scene.crowd.SetDestination(ids.back(), ends[1 - pit]);
    }
    for (int i = 0; i < 30; ++i) scene.crowd.Update(Dt);  // placed and under way
    FrameTimes times;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        scene.crowd.Update(Dt);
        times.Seconds.push_back(BenchThreadSeconds() - start);
        times.Replanned += scene.crowd.LastStats().Replanned;
        times.MaxInvalid = std::max(times.MaxInvalid, scene.crowd.LastStats().Invalid);
        ++times.Frames;
        state.SetIterationTime(times.Seconds.back());
        // Arrived agents turn round, so the crowd keeps walking and meeting itself.
        for (size_t i = 0; i < ids.size(); ++i)
            if (Vec3::Distance(scene.crowd.Position(ids[i]), ends[goal[i]]) < 4 * scene.nav.Cell) {
                goal[i] = 1 - goal[i];
                scene.crowd.SetDestination(ids[i], ends[goal[i]]);
            }
    }
    times.Report(state);
    state.counters["walking"] = scene.crowd.LastStats().Walking;
    Log::SetConsole(true);
}
BENCHMARK(BM_Crowd)
    ->Name("Nav/Crowd")
    ->Arg(60)
    ->Arg(500)
    ->Arg(2000)  // goal: at most 2000 us
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);

// The path query behind the crowds' reachability test (a partial path reads as
// unreachable): from the crowd's pit to a reachable pit, and to one no channel
// reaches, on the level of the dig frames after half a drag.
void pathQuery(benchmark::State& state, bool reachable) {
    Log::SetConsole(false);
    DigScene scene(int(state.range(0)), 0);
    const int n = scene.board.N;
    while (scene.finger < float(n) / 2) scene.Dig();
    for (int k = 0; k < scene.board.Parts; ++k)
        scene.world.UpdateSource(scene.ids[k], scene.verts[k], scene.idx[k], scene.board.ToWorld());
    scene.world.Rebuild();
    const Vec3 from = scene.board.CellCenter(5, scene.row);
    // Reachable: the channel's end. Unreachable: the far pit, past the end of the channel.
    const Vec3 to =
        reachable ? scene.board.CellCenter(int(scene.finger) - 2, scene.row) : scene.board.CellCenter(n - 6, scene.row);
    NavPath path;
    for (auto _ : state) benchmark::DoNotOptimize(scene.world.CalculatePath(from, to, path));
    state.counters["corners"] = double(path.Corners.size());
    state.counters["partial"] = path.Status == NavPathStatus::Partial ? 1 : 0;
    Log::SetConsole(true);
}
void BM_PathReachable(benchmark::State& state) { pathQuery(state, true); }
void BM_PathUnreachable(benchmark::State& state) { pathQuery(state, false); }
BENCHMARK(BM_PathReachable)->Name("Nav/Path/reachable")->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathUnreachable)->Name("Nav/Path/unreachable")->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
