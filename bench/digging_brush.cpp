// Digging/BrushFrame/64/Fresh: one frame step of the dig brush on a 64 board:
// the pointer ray from the main camera, the raycast against "Ground",
// CalculatePoint and the disc of radius 2, with every cell of the disc undug
// (each one rebuilds its geometry and queues its neighbourhood). The pointer
// walks the board cell by cell; the board is rebuilt, untimed, when used up.
// Digging/BrushFrame/64/DugGround: the same over ground that is already dug
// (the steady cost of a finger held still).
// Digging/ParseBoardData/4096 and Digging/ApplyBoardData/4096: a level's board
// data of 4,096 records (one per cell of a 64 board, about a third dug, a
// tenth blocked): reading the file text, and the loader's Load on a freshly
// built board (records applied and the loading wait started).
// Physics/Raycast/<colliders>: one raycast among that many box colliders and a
// ground plane.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchBoard.h"
#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/BoardData.h"
#include "digging/BoardSaverSeter.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"

using namespace engine;

namespace {

class BenchBrush : public DrowPatchController {
    BURROW_COMPONENT(BenchBrush)
public:
    void Step() { Update(); }
};

struct DigLevel {
    std::unique_ptr<Scene> scene;
    TestCreateMultipleNodeRenderer* board = nullptr;
    BenchBrush* brush = nullptr;
    SceneCamera* camera = nullptr;

    DigLevel() {
        Log::SetConsoleMinLevel(LogLevel::Error);
        Time::Reset();
        Input::Reset();
        Input::SetScreenSize(720, 1280);
        scene = std::make_unique<Scene>();
        board = BuildBenchBoard(*scene, 64, 4);
        GameObject* ground = scene->CreateObject("ground");
        ground->Layer = Layers::NameToLayer("Ground");
        ground->AddComponent<PlaneCollider>();
        camera = scene->CreateObject("camera")->AddComponent<SceneCamera>();
        camera->transform()->SetPosition({32, 70, -10});
        camera->transform()->SetEulerAngles({60, 0, 0});
        brush = scene->CreateObject("brush")->AddComponent<BenchBrush>();
        brush->TestNode = board;
        brush->RenderTransform = scene->CreateObject("render");
    }
    void PointAt(float x, float z) {
        Vec3 s = camera->WorldToScreenPoint({x, 0, z});
        Input::SetPointer(true, {s.x, s.y});
        Input::Latch();
    }
};

void BrushFresh(benchmark::State& state) {
    auto level = std::make_unique<DigLevel>();
    int x = 2, y = 2;
    for (auto _ : state) {
        level->PointAt(float(x), float(y));
        level->brush->Step();
        // Three cells on: the next disc is all new ground.
        x += 3;
        if (x > 61) {
            x = 2;
            y += 3;
            if (y > 61) {
                state.PauseTiming();
                level = std::make_unique<DigLevel>();
                y = 2;
                state.ResumeTiming();
            }
        }
        if (level->board->CheckNeigbornQuene().size() > 2000) {
            state.PauseTiming();
            level->board->Check();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BrushFresh)->Name("Digging/BrushFrame/64/Fresh");

void BrushDugGround(benchmark::State& state) {
    DigLevel level;
    level.PointAt(20, 20);
    level.brush->Step();
    for (auto _ : state) {
        level.PointAt(20.1f, 19.9f);
        level.brush->Step();
    }
}
BENCHMARK(BrushDugGround)->Name("Digging/BrushFrame/64/DugGround");

std::string RecordsText() {
    BoardData d;
    d.Shape.AmountOnRow = 64;
    for (int i = 0; i < 4096; ++i) d.DataList.emplace_back(i, i % 3 == 0, i % 10 == 0);
    return d.Write(BoardData::FileForm::Records);
}

void ParseBoardData(benchmark::State& state) {
    std::string text = RecordsText();
    for (auto _ : state) {
        auto r = BoardData::Parse(text, "bench.json");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseBoardData)->Name("Digging/ParseBoardData/4096")->Unit(benchmark::kMicrosecond);

void ApplyBoardData(benchmark::State& state) {
    auto data = std::make_shared<BoardData>(BoardData::Parse(RecordsText(), "bench.json").Value());
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<DigLevel>();
        GameObject* o = level->scene->CreateObject("loader");
        o->SetActive(false);
        auto* loader = o->AddComponent<BoardSaverSeter>();
        loader->AutoSet = false;
        loader->Data = data;
        loader->Nodes = level->board;
        o->SetActive(true);
        state.ResumeTiming();
        loader->Load();
        state.PauseTiming();
        level.reset();
        TestCreateMultipleNodeRenderer::RefreshNumber = 50;
        state.ResumeTiming();
    }
}
BENCHMARK(ApplyBoardData)->Name("Digging/ApplyBoardData/4096")->Unit(benchmark::kMillisecond);

void Raycast(benchmark::State& state) {
    Scene scene;
    GameObject* ground = scene.CreateObject("ground");
    ground->Layer = Layers::NameToLayer("Ground");
    ground->AddComponent<PlaneCollider>();
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = scene.CreateObject("box");
        o->transform()->SetPosition({float(i % 10) * 3, 1, float(i / 10) * 3});
        o->AddComponent<BoxCollider>();
    }
    Ray ray({15, 50, 15}, {0.1f, -1, 0.05f});
    RaycastHit hit;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast(ray, hit));
}
BENCHMARK(Raycast)->Name("Physics/Raycast")->Arg(1)->Arg(100);

}  // namespace

BURROW_REGISTER(BenchBrush) { type.Inherit<DrowPatchController>(); }
