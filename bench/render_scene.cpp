// Render/SceneFill/4096: the scene side of a frame — walking a level-sized scene
// (4,096 board cells as objects with a component each, 64 board part meshes,
// 60 figures, a canvas with a few widgets) into a draw list, without drawing.

#include <benchmark/benchmark.h>

#include "bench/BenchGpu.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace {

// Stands in for a board cell: a component that takes no steps.
class CellStandIn : public engine::Component {
    BURROW_COMPONENT(CellStandIn)
};

// Everything up to the first view.Fill is untimed setup, so the samples hold only the walk from
// scene to draw list.
void SceneFill(benchmark::State& state) {
    using namespace engine;
    // Declared outside the inner block so that the scene, view and list are destroyed before the
    // GPU objects the view refers to.
    BenchGpu gpu;
    if (!gpu.Open(state)) return;
    {
        Scene scene;
        GameObject* cam = scene.CreateObject("camera");
        cam->transform()->SetPosition({8, 18, -2});
        cam->transform()->SetRotation(Quat::Euler({62, 0, 0}));
        cam->AddComponent<SceneCamera>();
        GameObject* board = scene.CreateObject("board");
        for (int i = 0; i < 4096; ++i) scene.CreateObject("cell", board)->AddComponent<CellStandIn>();
        MeshData cube = shapes::Cube();
        // The indices are copied to ints once, in the form SetTriangles is given them for each
        // part.
        std::vector<int> tris(cube.Indices.begin(), cube.Indices.end());
        for (int p = 0; p < 64; ++p) {
            GameObject* part = scene.CreateObject("part", board);
            // Each part gets its own Mesh although the shape is the same, so the walk meets 64
            // separate meshes instead of one shared one.
            auto mesh = std::make_shared<Mesh>();
            mesh->SetVertices(cube.Positions);
            mesh->SetTriangles(tris);
            part->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
            part->AddComponent<MeshRenderer>();
        }
        for (int c = 0; c < 60; ++c) scene.CreateObject("character")->AddComponent<FigureRenderer>();
        GameObject* canvas = scene.CreateObject("canvas");
        canvas->AddComponent<ui::Canvas>();
        for (int w = 0; w < 8; ++w) {
            GameObject* o = scene.CreateObject("widget", canvas);
            o->AddComponent<ui::RectTransform>();
            o->AddComponent<ui::Image>();
            o->AddComponent<ui::Text>()->Value = "Level 7";
        }
        // One frame is stepped before timing, which keeps whatever the scene does on its first
        // frame out of the samples.
        scene.Frame(1.f / 60);
        SceneRenderer view(*gpu.Draw);
        // One list serves all iterations, so the counters below report what it holds after the
        // last Fill.
        DrawList list;
        for (auto _ : state) {
            view.Fill(scene, list);
            benchmark::DoNotOptimize(list.Meshes.data());
        }
        state.counters["meshes"] = double(list.Meshes.size());
        state.counters["characters"] = double(list.Characters.size());
    }
}

}  // namespace

BURROW_REGISTER(CellStandIn) {}

// The 4096 is only text in the name: the cell count is fixed in the setup loop, so change both
// together.
BENCHMARK(SceneFill)->Name("Render/SceneFill/4096")->Unit(benchmark::kMicrosecond);
