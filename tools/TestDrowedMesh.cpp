#include "tools/TestDrowedMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/input/Input.h"

using namespace engine;

BURROW_REGISTER(TestDrowedMesh) {
    type.Field("size", &TestDrowedMesh::size, {-1024, 1024});
    type.Field("MoseSize", &TestDrowedMesh::MoseSize, {-1024, 1024});
    type.Field("TestNode", &TestDrowedMesh::TestNode);
}

double TestDrowedMesh::RoundHalfToEven(double v) {
    double f = std::floor(v);
    double d = v - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

namespace {
// A pointer far off screen still maps to a cell the board ignores, without
// overflowing the int.
int toCell(float v) {
    double r = TestDrowedMesh::RoundHalfToEven(double(v));
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return int(std::clamp(r, lo, hi));
}
}  // namespace

void TestDrowedMesh::Update() {
    if (!Input::PointerHeld()) return;
    const Vec2 p = Input::PointerPosition();
    const float fx = p.x / float(Input::ScreenWidth()) * float(size);
    const float fy = p.y / float(Input::ScreenHeight()) * float(size);
    // A zero-sized screen gives no fraction to map.
    if (!std::isfinite(fx) || !std::isfinite(fy)) return;
    Drow(toCell(fx), toCell(fy), MoseSize);
}

void TestDrowedMesh::SetDrowed(int x, int y) { Drow(x, y, MoseSize); }

void TestDrowedMesh::Drow(int x, int y, int radius) {
    if (!TestNode) return;
    // 64-bit bounds: coordinates near the int range must not wrap.
    long long r = radius, r2 = r * r;
    for (long long i = x - r; i <= x + r; ++i)
        for (long long j = y - r; j <= y + r; ++j) {
            long long dx = x - i, dy = y - j;
            if (dx * dx + dy * dy < r2) TestNode->SetDrowed(int(i), int(j));
        }
}
