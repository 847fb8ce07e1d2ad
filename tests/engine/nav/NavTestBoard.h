#pragma once
// A stand-in for the dig board's meshes, for navigation tests and benchmarks:
// an N × N grid of unit cells in mesh space (top at z = 0, walls down to
// z = 6), joined into a few part meshes as the board joins them, placed in the
// world with floors at y = 0, walls rising to WallHeight, cells CellWorld wide.
// A dug cell is a floor square; an undug cell beside dug ground carries a wall
// on the shared side, or a half floor with a diagonal wall where two adjacent
// sides are dug (the board's shape cases, without the corner smoothing).

#include "engine/core/Math.h"
#include "engine/nav/NavWorld.h"

#include <cstdint>
#include <vector>

namespace navtest {

using engine::Mat4;
using engine::Vec3;

class TestBoard {
public:
    TestBoard(int n, int parts, float cellWorld, float wallHeight)
        : N(n),
          Parts(parts),
          CellWorld(cellWorld),
          WallHeight(wallHeight),
          dug(size_t(n) * n, 0),
          partDirty(parts, 1) {}

    int N, Parts;
    float CellWorld, WallHeight;

    bool Dug(int x, int y) const { return x >= 0 && y >= 0 && x < N && y < N && dug[size_t(x) * N + y]; }
    void Set(int x, int y, bool value) {
        if (x < 0 || y < 0 || x >= N || y >= N || Dug(x, y) == value) return;
        dug[size_t(x) * N + y] = value;
        // The cell and its side neighbours change shape; they may sit in neighbouring parts.
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < N) partDirty[PartOf(x + dx)] = 1;
    }
    void Dig(int x, int y) { Set(x, y, true); }
    void Erase(int x, int y) { Set(x, y, false); }
    void DigRect(int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) Dig(x, y);
    }
    /// The dig brush's disc: cells whose centre lies within r cells of (cx, cy).
    void DigDisc(float cx, float cy, float r) {
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
            for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r && x > 0 && y > 0 && x < N - 1 && y < N - 1) Dig(x, y);
            }
    }

    int PartOf(int x) const { return x * Parts / N; }
    bool PartDirty(int k) const { return partDirty[k] != 0; }
    void ClearDirty() { std::fill(partDirty.begin(), partDirty.end(), 0); }

    /// Mesh x → world x, mesh y → world z, mesh z (0 .. 6) → world y (0 .. WallHeight).
    Mat4 ToWorld() const {
        Mat4 m;
        for (float& v : m.m) v = 0;
        m.m[0] = CellWorld;             // column 0: mesh x
        m.m[4 + 2] = CellWorld;         // column 1: mesh y
        m.m[8 + 1] = WallHeight / 6.f;  // column 2: mesh z
        m.m[15] = 1;
        return m;
    }
    Vec3 CellCenter(int x, int y) const { return {(x + 0.5f) * CellWorld, 0.f, (y + 0.5f) * CellWorld}; }

    void BuildPart(int k, std::vector<Vec3>& verts, std::vector<uint32_t>& idx) const {
        verts.clear();
        idx.clear();
        int x0 = k * N / Parts, x1 = (k + 1) * N / Parts;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < N; ++y) addCell(x, y, verts, idx);
    }

private:
    void addCell(int x, int y, std::vector<Vec3>& verts, std::vector<uint32_t>& idx) const {
        const bool nl = Dug(x - 1, y), nr = Dug(x + 1, y), nd = Dug(x, y + 1), nu = Dug(x, y - 1);
        const Vec3 c[4] = {{float(x), float(y), 0},
                           {float(x + 1), float(y), 0},
                           {float(x), float(y + 1), 0},
                           {float(x + 1), float(y + 1), 0}};
        auto emit = [&](int f4, int f5, std::initializer_list<int> tris) {
            uint32_t base = uint32_t(verts.size());
            for (const Vec3& v : c) verts.push_back(v);
            if (f4 >= 0) verts.push_back({c[f4].x, c[f4].y, 6.f});
            if (f5 >= 0) verts.push_back({c[f5].x, c[f5].y, 6.f});
            for (int t : tris) idx.push_back(base + uint32_t(t));
        };
        if (Dug(x, y) || (nl && nr) || (nu && nd)) return emit(-1, -1, {0, 2, 1, 2, 3, 1});
        if (nl && nd) return emit(0, 3, {2, 3, 0, 4, 0, 3, 4, 3, 5});
        if (nl && nu) return emit(2, 1, {0, 2, 1, 4, 1, 2, 5, 1, 4});
        if (nr && nd) return emit(2, 1, {2, 3, 1, 2, 1, 4, 1, 5, 4});
        if (nr && nu) return emit(0, 3, {3, 1, 0, 4, 3, 0, 4, 5, 3});
        if (nr) return emit(1, 3, {4, 3, 1, 4, 5, 3});
        if (nl) return emit(0, 2, {0, 2, 4, 2, 5, 4});
        if (nu) return emit(0, 1, {4, 1, 0, 4, 5, 1});
        if (nd) return emit(2, 3, {2, 3, 4, 4, 3, 5});
    }

    std::vector<uint8_t> dug;
    std::vector<uint8_t> partDirty;
};

/// Keeps a NavWorld's sources in step with a TestBoard: one source per part,
/// updated only when the part changed (as the part renderers rejoin only then).
class BoardSources {
public:
    BoardSources(engine::NavWorld& w, TestBoard& b) : world(w), board(b), ids(b.Parts) {}

    void Sync() {
        for (int k = 0; k < board.Parts; ++k) {
            if (ids[k] && !board.PartDirty(k)) continue;
            board.BuildPart(k, verts, idx);
            if (!ids[k])
                ids[k] = world.AddSource(verts, idx, board.ToWorld());
            else
                world.UpdateSource(ids[k], verts, idx, board.ToWorld());
        }
        board.ClearDirty();
    }

private:
    engine::NavWorld& world;
    TestBoard& board;
    std::vector<engine::NavSourceId> ids;
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
};

}  // namespace navtest
