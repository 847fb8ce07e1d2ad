#include "digging/DrowPatchController.h"

#include <cmath>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/DigParticleController.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"

using namespace engine;

BURROW_REGISTER(DrowPatchController) {
    type.Field("PixelSize", &DrowPatchController::PixelSize, {-1024, 1024});
    type.Field("Resolution", &DrowPatchController::Resolution, {-1000000, 1000000});
    type.Field("TestNode", &DrowPatchController::TestNode);
    type.Field("RenderTransform", &DrowPatchController::RenderTransform);
    type.Field("DigParticles", &DrowPatchController::DigParticles);
}

void DrowPatchController::Awake() { Instance = this; }

void DrowPatchController::Update() {
    if (!Input::PointerHeld() || Input::PointerOwnedByUi()) return;
    SceneCamera* camera = SceneCamera::Main();
    if (!camera || !TestNode || !RenderTransform) {
        // The brush cannot work without these; say so once, not every frame.
        if (!warnedMissing)
            Log::Warning(std::string("DrowPatchController: no ") +
                         (!camera     ? "main camera"
                          : !TestNode ? "TestNode"
                                      : "RenderTransform") +
                         ", not digging");
        warnedMissing = true;
        return;
    }
    Ray ray = camera->ScreenPointToRay(Input::PointerPosition());
    if (!Physics::Raycast(ray, m_HitInfo, Infinity, Layers::GetMask("Ground"))) return;
    GridPoint p = CalculatePoint(m_HitInfo.Point);
    Drow(p.x, p.y, PixelSize);
}

double DrowPatchController::RoundHalfToEven(double v) {
    double f = std::floor(v);
    double d = v - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

GridPoint DrowPatchController::CalculatePoint(Vec3 position) {
    Vec3 o{}, s{1, 1, 1};
    if (RenderTransform) {
        o = RenderTransform->transform()->Position();
        s = RenderTransform->transform()->LocalScale();
    }
    auto toCell = [this](float v) {
        double r = RoundHalfToEven(double(v));
        // NaN (a zero scale over a zero offset) counts as below the range.
        if (!(r >= 0)) return 0;
        if (r > double(Resolution)) return Resolution;
        return int(r);
    };
    int x = toCell((position.x - o.x) / s.x);
    int y = toCell((position.z - o.z) / s.z);
    return {x, y};
}

void DrowPatchController::SetDrowed(GridPoint pos) { Drow(pos.x, pos.y, PixelSize); }

void DrowPatchController::Drow(int x, int y, int radius) {
    // 64-bit loop bounds: coordinates near the int range must not wrap.
    long long r = radius, r2 = r * r;
    for (long long i = x - r; i <= x + r; ++i)
        for (long long j = y - r; j <= y + r; ++j) {
            long long dx = x - i, dy = y - j;
            if (dx * dx + dy * dy < r2) SetDrowedAtTable(int(i), int(j));
        }
}

void DrowPatchController::SetDrowedAtTable(int x, int y) {
    if (!TestNode) return;
    if (!TestNode->SetDrowedAt(x, y)) return;
    askForParticles(x, y);
}

Vec3 DrowPatchController::particlePosition(int x, int y) const {
    Vec3 o{}, s{1, 1, 1};
    if (RenderTransform) {
        o = RenderTransform->transform()->Position();
        s = RenderTransform->transform()->LocalScale();
    }
    return {o.x + s.x * float(x), 0, o.z + s.y * float(y)};
}

void DrowPatchController::askForParticles(int x, int y) {
    if (!DigParticles) return;
    Vec3 position = particlePosition(x, y);
    if (DigParticleController::Instance) DigParticleController::Instance->AddParticles(position);
}
