// Board/DragFrame/<N>: one frame of a finger dragged across an N x N board: a 3 x 3
// disc dug under the finger, one Check pass, the changed part meshes joined. The
// finger moves one cell per frame from edge to edge along a row, then takes the
// next row four cells on; the figure is the average over those frames.
// Board/Load/<N>: 2,000 board-data records (dig, some then block) applied to a fresh
// board and the queue drained under the loading budget, then the parts joined.
// Board/JoinAll/<N>: OneMeshCreator joining a fully dug board.
// Board/DigFrame/64/view:<0|1>: a whole digging frame as the game steps it, on a
// 64 board of 8 parts as the levels have: a 3 x 3 disc dug under a finger that
// moves one cell a frame along a stroke, then the frame loop (the board's Check,
// the parts' joins and, with view:1, the smooth trench view rebuilding the
// chunks the disc reaches). median_us and p99_us are per frame, thread CPU time.
// Board/Init/<N>: building the board (instantiating and linking its cells).
// Boards have N² / 1024 part renderers (1024 cells each), as the levels use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchBoard.h"
#include "bench/BenchClock.h"
#include "board/GroundSurface.h"
#include "board/TrenchView.h"
#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/OneMeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"

using namespace engine;

namespace {

struct BenchBoard {
    std::unique_ptr<Scene> scene;
    TestCreateMultipleNodeRenderer* board = nullptr;
    std::vector<MeshPartRenderer*> parts;

    explicit BenchBoard(int n) {
        Log::SetConsoleMinLevel(LogLevel::Error);
        Time::Reset();
        scene = std::make_unique<Scene>();
        board = BuildBenchBoard(*scene, n, std::max(1, n * n / 1024), &parts);
    }
    // What the part renderers' late steps do after the board's.
    int JoinChanged() {
        int joined = 0;
        for (MeshPartRenderer* p : parts)
            if (p->WasChanged) {
                p->Recalculate();
                ++joined;
            }
        return joined;
    }
};

void BoardDragFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    TestCreateMultipleNodeRenderer::RefreshNumber = 50;
    auto b = std::make_unique<BenchBoard>(n);
    int x = 2, y = 4;
    long frames = 0, joins = 0, queueTotal = 0;
    for (auto _ : state) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) b->board->SetDrowedAt(x + dx, y + dy);
        b->board->Check();
        joins += b->JoinChanged();
        queueTotal += long(b->board->CheckNeigbornQuene().size());
        ++frames;
        if (++x > n - 3) {
            x = 2;
            y += 4;
            if (y > n - 3) {
                state.PauseTiming();
                b = std::make_unique<BenchBoard>(n);
                y = 4;
                state.ResumeTiming();
            }
        }
    }
    state.counters["parts_joined_per_frame"] = double(joins) / double(frames);
    state.counters["queue_after_frame"] = double(queueTotal) / double(frames);
}

void BoardLoad(benchmark::State& state) {
    const int n = int(state.range(0));
    // The level's records: random interior cells, every tenth one then blocked.
    Random::Seed(7);
    std::vector<int> records;
    for (int i = 0; i < 2000; ++i) records.push_back((1 + Random::Range(0, n - 2)) * n + 1 + Random::Range(0, n - 2));
    long passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BenchBoard>(n);
        state.ResumeTiming();
        TestCreateMultipleNodeRenderer::RefreshNumber = 5000;
        for (size_t i = 0; i < records.size(); ++i) {
            b->board->SetDrowed(records[i]);
            if (i % 10 == 9) b->board->SetBlocked(records[i], true);
        }
        while (!b->board->CheckNeigbornQuene().empty()) {
            b->board->Check();
            b->JoinChanged();
            ++passes;
        }
        TestCreateMultipleNodeRenderer::RefreshNumber = 50;
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["check_passes"] = double(passes) / double(state.iterations());
}

void BoardJoinAll(benchmark::State& state) {
    const int n = int(state.range(0));
    BenchBoard b(n);
    TestCreateMultipleNodeRenderer::RefreshNumber = 5000;
    for (int i = 0; i < n * n; ++i) b.board->SetDrowed(i);
    while (!b.board->CheckNeigbornQuene().empty()) b.board->Check();
    TestCreateMultipleNodeRenderer::RefreshNumber = 50;
    GameObject* o = b.scene->CreateObject("one");
    auto* one = o->AddComponent<OneMeshCreator>();
    one->meshfilter = o->AddComponent<MeshFilter>();
    one->Recalculate();  // the working lists grow once
    for (auto _ : state) one->Recalculate();
    state.counters["vertices"] = double(one->JoinedVertices().size());
    state.counters["triangles"] = double(one->JoinedTriangles().size() / 3);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
}

// Building a board: N² cells instantiated from the template, set up and linked.
void BoardInit(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        BenchBoard b(n);
        benchmark::DoNotOptimize(b.board->Meshes.data());
        state.PauseTiming();
        b.scene.reset();
        state.ResumeTiming();
    }
}

void BoardDigFrame(benchmark::State& state) {
    const bool withView = state.range(0) != 0;
    TestCreateMultipleNodeRenderer::RefreshNumber = 50;
    Log::SetConsoleMinLevel(LogLevel::Error);
    std::vector<double> frames;
    // A level's board: 64 x 64 cells in 8 parts, its ground top, and the view on it.
    struct Level {
        std::unique_ptr<Scene> scene = std::make_unique<Scene>();
        TestCreateMultipleNodeRenderer* board = nullptr;
    };
    auto level = [&] {
        Time::Reset();
        auto l = std::make_unique<Level>();
        std::vector<MeshPartRenderer*> parts;
        l->board = BuildBenchBoard(*l->scene, 64, 8, &parts);
        GameObject* top = l->scene->CreateObject("ground");
        auto* ground = top->AddComponent<GroundSurface>();
        ground->Part = parts[0];
        for (size_t k = 1; k < parts.size(); ++k) ground->Parts.push_back(parts[k]);
        ground->meshfilter = top->AddComponent<MeshFilter>();
        if (withView) TrenchView::ShowOver(*ground);
        l->scene->Frame(1.f / 60);
        return l;
    };
    auto b = level();
    int x = 3, y = 5;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) b->board->SetDrowedAt(x + dx, y + dy);
        b->scene->Frame(1.f / 60);
        frames.push_back(BenchThreadSeconds() - start);
        // A diagonal stroke, then a row: both kinds of rim.
        ++x;
        if ((y / 6) % 2 == 0) ++y;
        if (x > 60 || y > 60) {
            state.PauseTiming();
            x = 3;
            y = y > 54 ? 5 : y + 6;
            if (y == 5) b = level();
            state.ResumeTiming();
        }
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[std::min(frames.size() - 1, size_t(q * double(frames.size() - 1) + 0.5))] * 1e6; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frames.back() * 1e6;
}

}  // namespace

BENCHMARK(BoardDigFrame)->Name("Board/DigFrame/64")->ArgName("view")->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardInit)->Name("Board/Init")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BoardDragFrame)->Name("Board/DragFrame")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardLoad)->Name("Board/Load")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BoardJoinAll)->Name("Board/JoinAll")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);
