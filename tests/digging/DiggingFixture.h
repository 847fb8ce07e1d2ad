#pragma once
// A level in code for the digging tests: a board with one part renderer, the
// board's render transform, a ground plane on "Ground" and a camera looking
// straight down at it, so a pointer position maps to a known world point.
#include <ostream>
#include <string>
#include <vector>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"
#include "tests/support/SceneFixture.h"

namespace engine {
inline void PrintTo(const GridPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace engine

class DiggingFixture : public testsupport::SceneFixture {
protected:
    DiggingFixture() {
        TestCreateMultipleNodeRenderer::RefreshNumber = 50;
        engine::Input::SetScreenSize(720, 1280);
    }
    ~DiggingFixture() override { TestCreateMultipleNodeRenderer::RefreshNumber = 50; }

    TestCreateMultipleNodeRenderer* MakeBoard(int n = 64, bool blockLastLines = false, bool init = true) {
        cellTemplate = scene->CreateTemplate("cell");
        cellTemplate->AddComponent<MeshCreator>();
        engine::GameObject* b = Make("board");
        board = b->AddComponent<TestCreateMultipleNodeRenderer>();
        board->RefObject = cellTemplate;
        board->AmountOnRow = n;
        board->BlockLastLines = blockLastLines;
        engine::GameObject* p = Make("part0", b);
        auto* part = p->AddComponent<MeshPartRenderer>();
        part->meshfilter = p->AddComponent<engine::MeshFilter>();
        board->PartRenderer.push_back(part);
        if (init) board->Init();
        return board;
    }
    // Origin and scale of the board in the world.
    engine::GameObject* MakeRenderTransform(engine::Vec3 origin = {}, engine::Vec3 scale = {1, 1, 1}) {
        renderTransform = Make("render");
        renderTransform->transform()->SetPosition(origin);
        renderTransform->transform()->SetLocalScale(scale);
        return renderTransform;
    }
    engine::PlaneCollider* MakeGround(const char* layer = "Ground") {
        engine::GameObject* g = Make("ground");
        g->Layer = engine::Layers::NameToLayer(layer);
        return g->AddComponent<engine::PlaneCollider>();
    }
    engine::SceneCamera* MakeCamera() {
        camera = Spawn<engine::SceneCamera>("camera");
        camera->transform()->SetPosition({32, 120, 32});
        camera->transform()->SetEulerAngles({90, 0, 0});
        return camera;
    }
    // Holds (or releases) the pointer over a world point of the ground.
    void PointAt(float x, float z, bool held = true) {
        engine::Vec3 s = camera->WorldToScreenPoint({x, 0, z});
        engine::Input::SetPointer(held, {s.x, s.y});
    }
    // Drags a held pointer along a path of world points at a steady screen speed,
    // one pointer sample a frame, then lifts it. The path's corners get a frame of
    // their own, so every speed follows the same path rather than cutting corners.
    // The ground points under the held samples go to `held` when given.
    void Swipe(const std::vector<engine::Vec2>& path, float pixelsPerSecond,
               std::vector<engine::Vec2>* held = nullptr) {
        std::vector<engine::Vec2> screen;
        for (engine::Vec2 p : path) {
            engine::Vec3 s = camera->WorldToScreenPoint({p.x, 0, p.y});
            screen.push_back({s.x, s.y});
        }
        const float step = pixelsPerSecond * kStep;
        auto hold = [&](engine::Vec2 at) {
            engine::Input::SetPointer(true, at);
            if (held) {
                engine::Ray r = camera->ScreenPointToRay(at);
                engine::Vec3 g = r.GetPoint(-r.Origin.y / r.Direction.y);
                held->push_back({g.x, g.z});
            }
            Frame();
        };
        hold(screen[0]);
        for (size_t leg = 0; leg + 1 < screen.size(); ++leg) {
            engine::Vec2 d = screen[leg + 1] - screen[leg];
            const float length = d.Length();
            for (float along = step; along < length; along += step) hold(screen[leg] + d * (along / length));
            hold(screen[leg + 1]);
        }
        engine::Input::SetPointer(false, screen.back());
        Frame();
    }
    MeshCreator* Cell(int x, int y) const { return board->Meshes[board->GetNormalIndex(x, y)].Get(); }
    std::vector<engine::GridPoint> Dug() const {
        std::vector<engine::GridPoint> out;
        for (auto& c : board->Meshes)
            if (c->Drowed) out.push_back(c->pos);
        return out;
    }
    std::vector<engine::GridPoint> Blocked() const {
        std::vector<engine::GridPoint> out;
        for (auto& c : board->Meshes)
            if (c->Blocked) out.push_back(c->pos);
        return out;
    }
    static std::vector<engine::GridPoint> Square(int x0, int x1, int y0, int y1) {
        std::vector<engine::GridPoint> out;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) out.push_back({x, y});
        return out;
    }

    engine::GameObject* cellTemplate = nullptr;
    engine::GameObject* renderTransform = nullptr;
    engine::SceneCamera* camera = nullptr;
    TestCreateMultipleNodeRenderer* board = nullptr;
};
