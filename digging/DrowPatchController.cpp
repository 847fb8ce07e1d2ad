#include "digging/DrowPatchController.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    type.Field("DigBudget", &DrowPatchController::DigBudget, {0, 1000000});
}

void DrowPatchController::Awake() {
    Instance = this;
    budgetStart = DigBudget;
}

void DrowPatchController::Update() {
    // A lifted finger ends the stroke, and so does a screen taking the pointer;
    // a new touch (even one that went down and up between two frames) starts a new one.
    if (!Input::PointerHeld() || Input::PointerDown() || Input::PointerOwnedByUi()) stroking = false;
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
    if (!Physics::Raycast(ray, m_HitInfo, Infinity, Layers::GetMask("Ground"))) {
        // A finger that slid off the board between two frames still dug the
        // stretch up to the edge, however fast it went; then the stroke breaks,
        // so that coming back does not dig straight across.
        Vec3 edge;
        if (stroking && groundEdge(ray, edge)) DrowStroke(strokePoint, edge);
        stroking = false;
        return;
    }
    if (stroking) {
        DrowStroke(strokePoint, m_HitInfo.Point);
    } else {
        strokeCell = CalculatePoint(m_HitInfo.Point);
        Drow(strokeCell.x, strokeCell.y, PixelSize);
    }
    strokePoint = m_HitInfo.Point;
    strokeNormal = m_HitInfo.Normal;
    stroking = true;
}

bool DrowPatchController::onGround(Vec3 point) const {
    // Straight down onto the point from just above it: the ground is under it or not.
    RaycastHit hit;
    return Physics::Raycast(Ray(point + strokeNormal, -strokeNormal), hit, 2, Layers::GetMask("Ground"));
}

bool DrowPatchController::groundEdge(const Ray& ray, Vec3& edge) const {
    // Where the pointer's ray meets the plane of the ground last touched ...
    const float along = Vec3::Dot(strokeNormal, ray.Direction);
    if (!(std::fabs(along) > 1e-6f)) return false;  // looking along the plane: no point on it
    const float d = Vec3::Dot(strokePoint - ray.Origin, strokeNormal) / along;
    if (!(d >= 0) || !std::isfinite(d)) return false;
    const Vec3 off = ray.GetPoint(d);
    // ... and the last point of the way there that still has ground under it.
    // The ground's outline is the collider's business, so it is found by
    // halving the way: a few dozen short raycasts, once per stroke.
    if (!onGround(strokePoint)) return false;  // the ground went away under the stroke
    double on = 0, past = 1;
    for (int i = 0; i < 40 && past - on > 1e-9; ++i) {
        double mid = (on + past) / 2;
        (onGround(strokePoint + (off - strokePoint) * float(mid)) ? on : past) = mid;
    }
    edge = strokePoint + (off - strokePoint) * float(on);
    return true;
}

void DrowPatchController::DrowStroke(Vec3 from, Vec3 to) {
    Vec3 o{}, s{1, 1, 1};
    if (RenderTransform) {
        o = RenderTransform->transform()->Position();
        s = RenderTransform->transform()->LocalScale();
    }
    // Board coordinates, shifted half a cell so that cell k spans [k, k + 1). Past
    // the board's range the stroke keeps to just outside it: those points clamp
    // to the edge cells anyway, and the walk stays short.
    const double hi = double(Resolution) + 1.5;
    auto board = [&](float w, float origin, float scale) {
        return std::clamp(double(w - origin) / double(scale) + 0.5, -0.5, std::max(hi, -0.5));
    };
    const double ax = board(from.x, o.x, s.x), ay = board(from.z, o.z, s.z);
    const double bx = board(to.x, o.x, s.x), by = board(to.z, o.z, s.z);
    const double dx = bx - ax, dy = by - ay;
    auto digAt = [&](double t) {
        Vec3 w{o.x + float(ax + dx * t - 0.5) * s.x, to.y, o.z + float(ay + dy * t - 0.5) * s.z};
        GridPoint c = CalculatePoint(w);
        if (c == strokeCell) return;  // that disc was just dug
        strokeCell = c;
        Drow(c.x, c.y, PixelSize);
    };
    // Discs at most PixelSize / 2 cells apart: every cell the segment crosses.
    const long long cells = std::isfinite(dx) && std::isfinite(dy) ? (long long)(std::fabs(dx) + std::fabs(dy)) + 2 : 0;
    if (cells <= 0 || cells > (1 << 16) || PixelSize <= 0) {
        // No usable board coordinates (a zero scale), or nothing to dig: the finger's disc alone.
        strokeCell = CalculatePoint(to);
        Drow(strokeCell.x, strokeCell.y, PixelSize);
        return;
    }
    const double cx = std::floor(ax), cy = std::floor(ay);
    const double inf = std::numeric_limits<double>::infinity();
    const double deltaX = dx != 0 ? 1 / std::fabs(dx) : inf, deltaY = dy != 0 ? 1 / std::fabs(dy) : inf;
    // Where the segment next leaves a column and a row of cells, as a fraction of its length.
    double nextX = dx > 0 ? (cx + 1 - ax) / dx : dx < 0 ? (ax - cx) / -dx : inf;
    double nextY = dy > 0 ? (cy + 1 - ay) / dy : dy < 0 ? (ay - cy) / -dy : inf;
    // Each cell is dug at the middle of the part of the segment inside it, so a
    // disc lands in the cell the finger crossed, whichever way ties would round.
    double t = 0;
    for (long long guard = 0; guard <= cells; ++guard) {
        double end = std::min({nextX, nextY, 1.0});
        digAt((t + end) / 2);
        if (end >= 1) break;
        t = end;
        if (end == nextX) nextX += deltaX;
        if (end == nextY) nextY += deltaY;
    }
    // The disc under the finger is dug every frame, as a finger held still digs
    // (and asks for particles over a blocked cell) frame after frame.
    strokeCell = CalculatePoint(to);
    Drow(strokeCell.x, strokeCell.y, PixelSize);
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
    // A spent budget switches the brush off; every cell of sand it digs costs one.
    if (DigBudget == 0) return;
    if (!TestNode->SetDrowedAt(x, y)) return;
    if (TestNode->IsDrowed({x, y})) {
        if (DigBudget > 0) --DigBudget;
        ++SandDug;
    }
    ++CellsDug;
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
