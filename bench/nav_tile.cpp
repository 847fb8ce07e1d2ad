// One tile build three ways, over every tile with floor of a 64 × 64 level in
// play: Recast's voxelisation, the engine's 2-D pass for flat floors, and
// polygons made straight from the floor triangles for Detour (no voxels).
//
// The direct polygons are a measurement only: they are not eroded by the
// agent radius, so an agent's centre may reach the foot of a wall and half
// its body stands in the wall. The engine keeps the voxel pipeline (with the
// 2-D pass), which keeps agents a radius off the walls.

#include "engine/nav/NavSettings.h"
#include "engine/nav/NavTileBuilder.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <benchmark/benchmark.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

using namespace engine;

namespace {

// Triangle soup for one tile. Verts and Areas grow together, so triangle t owns Verts[t * 9] to
// Verts[t * 9 + 8] and Areas[t]; both kinds of builder index them that way.
struct TileInput {
    int X = 0, Y = 0;
    std::vector<float> Verts;  // nine per triangle
    std::vector<unsigned char> Areas;
    // Starts inverted so that the first vertex sets both bounds.
    float YMin = INFINITY, YMax = -INFINITY;
};

// The level of Nav/DigFrame, bucketed into tiles (with their borders) as NavWorld does.
std::vector<TileInput> levelTiles(const NavBuildSettings& s) {
    // The tiles below are cut from world positions, so the cell size given here decides how many
    // tiles the level spans.
    navtest::TestBoard board(64, 4, 0.15625f, 0.4f);
    board.DigRect(2, 29, 8, 35);
    board.DigRect(55, 29, 61, 35);
    // With N = 64, y takes 5, 29 and 53. The row at 29 is skipped because |29 + 3 - 32| = 0 would
    // put pits on the dragged channel; the other two rows get pits at x = 10 and 34.
    for (int y = 5; y + 7 < 64; y += 24)
        for (int x = 10 + (y / 24 % 2) * 12; x + 7 < 64; x += 24)
            if (std::abs(y + 3 - 32) > 8) board.DigRect(x, y, x + 6, y + 6);
    board.DigRect(16, 2, 18, 61);
    // The channel leaves the near pit at x = 8 and stops at 40, short of the far pit that begins
    // at 55, like a drag in progress.
    board.DigRect(8, 31, 40, 33);
    const navdetail::TileGrid g = navdetail::MakeTileGrid(s);
    const float cosSlope = std::cos(s.AgentMaxSlope / 180.f * 3.14159265f);
    std::map<std::pair<int, int>, TileInput> tiles;
    std::vector<Vec3> v;
    std::vector<uint32_t> idx;
    for (int k = 0; k < board.Parts; ++k) {
        board.BuildPart(k, v, idx);
        for (Vec3& p : v) p = board.ToWorld().MultiplyPoint(p);
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
            Vec3 n = Vec3::Cross(b - a, c - a);
            // The normal's length is twice the triangle's area. A sliver near zero has no usable
            // direction and would spoil the division below.
            if (n.Length() < 1e-12f) continue;
            // The absolute value accepts either winding. Steep triangles are kept with area 0
            // instead of dropped, so the voxel builder still receives the walls; DirectBuilder
            // skips them.
            unsigned char area = std::fabs(n.y / n.Length()) >= cosSlope ? navdetail::WalkableArea : 0;
            // The triangle's bounding box, widened by the border, picks the tiles. With a tile of
            // 10 and a border of 1, a triangle spanning x 9.5 to 9.8 gives floor(0.85) = 0 and
            // floor(1.08) = 1, so both tiles receive it. Floor, unlike a plain cast, also rounds
            // negative coordinates down.
            int tx0 = int(std::floor((std::min({a.x, b.x, c.x}) - g.BorderWorld) / g.TileWorld));
            int tx1 = int(std::floor((std::max({a.x, b.x, c.x}) + g.BorderWorld) / g.TileWorld));
            int ty0 = int(std::floor((std::min({a.z, b.z, c.z}) - g.BorderWorld) / g.TileWorld));
            int ty1 = int(std::floor((std::max({a.z, b.z, c.z}) + g.BorderWorld) / g.TileWorld));
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx) {
                    // Creates the tile on first touch. The ordered map also gives every benchmark
                    // the same tile order.
                    TileInput& in = tiles[{tx, ty}];
                    in.X = tx, in.Y = ty;
                    for (const Vec3& p : {a, b, c}) {
                        in.Verts.insert(in.Verts.end(), {p.x, p.y, p.z});
                        in.YMin = std::min(in.YMin, p.y), in.YMax = std::max(in.YMax, p.y);
                    }
                    in.Areas.push_back(area);
                }
        }
    }
    std::vector<TileInput> out;
    // Tiles that caught nothing but walls are left out. A tile kept here may hold floor in its
    // border alone, in which case the direct builder clips everything away and returns 0.
    for (auto& [key, in] : tiles)
        if (std::count(in.Areas.begin(), in.Areas.end(), navdetail::WalkableArea) > 0) out.push_back(std::move(in));
    return out;
}

// Floor triangles clipped to the tile, snapped to the voxel grid and handed to Detour as polygons.
class DirectBuilder {
public:
    explicit DirectBuilder(const NavBuildSettings& s) : s(s), g(navdetail::MakeTileGrid(s)) {}

    // Works in three passes: clip and snap the floor into polygons, link polygons across shared
    // edges, then let Detour pack the result. Returns the polygon count, or 0 when no floor is
    // left or Detour refuses the input. The member buffers are cleared, not freed, so later tiles
    // reuse their capacity.
    int Build(const TileInput& in) {
        const float x0 = float(in.X) * g.TileWorld, z0 = float(in.Y) * g.TileWorld;
        const int cells = s.TileSize;
        verts.clear();
        polys.clear();
        lookup.clear();
        edges.clear();
        for (size_t t = 0; t < in.Areas.size(); ++t) {
            if (in.Areas[t] != navdetail::WalkableArea) continue;
            poly.assign(in.Verts.begin() + long(t * 9), in.Verts.begin() + long(t * 9 + 9));
            // Four clips cut the triangle to the tile proper, without the border. One that lies
            // wholly outside ends up empty and falls out at the corner count below.
            clip(poly, 0, x0, false);
            clip(poly, 0, x0 + g.TileWorld, true);
            clip(poly, 2, z0, false);
            clip(poly, 2, z0 + g.TileWorld, true);
            ids.clear();
            for (size_t i = 0; i + 2 < poly.size(); i += 3) {
                // Grid coordinates are relative to the tile's corner and YMin, the same origin
                // passed as bmin. The portal tests need corners on the tile's sides to land on
                // exactly 0 or TileSize.
                int qx = int(std::lround((poly[i] - x0) / s.CellSize));
                int qy = int(std::lround((poly[i + 1] - in.YMin) / s.CellHeight));
                int qz = int(std::lround((poly[i + 2] - z0) / s.CellSize));
                uint16_t id = vertex(qx, qy, qz);
                // Snapping can merge neighbouring corners: A A B C A becomes A B C. Repeated
                // corners would give Detour edges of zero length.
                if (ids.empty() || (ids.back() != id && ids.front() != id)) ids.push_back(id);
            }
            if (ids.size() < 3) continue;
            // Detour wants convex polygons of at most six corners: split a fan.
            for (size_t i = 1; i + 1 < ids.size();) {
                // Four clips can turn a triangle into seven corners. The first piece then takes
                // corners 0 and 1 to 5, and the second takes 0, 5 and 6. Stepping back to end - 1
                // repeats corner 5, so the pieces share a diagonal and get linked.
                size_t end = std::min(ids.size(), i + DT_VERTS_PER_POLYGON - 1);
                // The first half holds corner indices, the second half the neighbour across each
                // edge. 0xffff marks an unused corner or an edge with no neighbour.
                std::vector<uint16_t> p(size_t(DT_VERTS_PER_POLYGON) * 2, 0xffff);
                p[0] = ids[0];
                std::copy(ids.begin() + long(i), ids.begin() + long(end), p.begin() + 1);
                polys.push_back(std::move(p));
                i = end - 1;
            }
        }
        if (polys.empty()) return 0;
        // Neighbours through shared edges, portals on the tile's sides.
        for (size_t pi = 0; pi < polys.size(); ++pi) {
            auto& p = polys[pi];
            int n = 0;
            while (n < DT_VERTS_PER_POLYGON && p[n] != 0xffff) ++n;
            for (int j = 0; j < n; ++j) {
                uint16_t a = p[j], b = p[(j + 1) % n];
                // The smaller index goes in the high half, so edge 5-2 and edge 2-5 both give (2
                // << 16) | 5.
                uint32_t key = (uint32_t(std::min(a, b)) << 16) | std::max(a, b);
                auto [it, fresh] = edges.try_emplace(key, std::make_pair(uint32_t(pi), j));
                // The first polygon on an edge only records itself and its slot; the next one to
                // arrive fills in the link on both sides.
                if (!fresh) {
                    polys[it->second.first][DT_VERTS_PER_POLYGON + it->second.second] = uint16_t(pi);
                    p[DT_VERTS_PER_POLYGON + j] = uint16_t(it->second.first);
                    continue;
                }
                // Both ends must lie on the same side of the tile for a portal. The low bits
                // number the sides as Detour expects: 0 is -x, 1 is +z, 2 is +x, 3 is -z. Other
                // unmatched edges stay 0xffff and act as walls.
                const uint16_t* va = &verts[a * 3];
                const uint16_t* vb = &verts[b * 3];
                if (va[0] == 0 && vb[0] == 0)
                    p[DT_VERTS_PER_POLYGON + j] = 0x8000 | 0;
                else if (va[2] == cells && vb[2] == cells)
                    p[DT_VERTS_PER_POLYGON + j] = 0x8000 | 1;
                else if (va[0] == cells && vb[0] == cells)
                    p[DT_VERTS_PER_POLYGON + j] = 0x8000 | 2;
                else if (va[2] == 0 && vb[2] == 0)
                    p[DT_VERTS_PER_POLYGON + j] = 0x8000 | 3;
            }
        }
        flat.clear();
        for (auto& p : polys) flat.insert(flat.end(), p.begin(), p.end());
        flags.assign(polys.size(), navdetail::WalkableFlag);
        areas.assign(polys.size(), navdetail::WalkableArea);
        dtNavMeshCreateParams params{};
        params.verts = verts.data();
        params.vertCount = int(verts.size() / 3);
        params.polys = flat.data();
        params.polyFlags = flags.data();
        params.polyAreas = areas.data();
        params.polyCount = int(polys.size());
        params.nvp = DT_VERTS_PER_POLYGON;
        params.walkableHeight = s.AgentHeight;
        params.walkableRadius = s.AgentRadius;
        params.walkableClimb = s.AgentMaxClimb;
        params.tileX = in.X;
        params.tileY = in.Y;
        // Detour rebuilds positions as bmin plus index times cs or ch, so bmin must equal the
        // origin used for snapping.
        params.bmin[0] = x0, params.bmin[1] = in.YMin, params.bmin[2] = z0;
        params.bmax[0] = x0 + g.TileWorld, params.bmax[1] = in.YMax + s.AgentHeight, params.bmax[2] = z0 + g.TileWorld;
        params.cs = s.CellSize;
        params.ch = s.CellHeight;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&params, &data, &size)) return 0;
        // Only the packing is measured; the data never joins a nav mesh, and Detour's allocation
        // must go back through dtFree.
        dtFree(data);
        return int(polys.size());
    }

private:
    // Welds equal grid points into one index. Edge linking compares indices, so without this,
    // adjacent triangles would never be joined.
    uint16_t vertex(int x, int y, int z) {
        uint64_t key = (uint64_t(uint16_t(x)) << 32) | (uint64_t(uint16_t(y)) << 16) | uint16_t(z);
        auto [it, fresh] = lookup.try_emplace(key, uint16_t(verts.size() / 3));
        if (fresh) verts.insert(verts.end(), {uint16_t(x), uint16_t(y), uint16_t(z)});
        return it->second;
    }
    // Sutherland-Hodgman against one axis-aligned plane; keep the side below (or above) the value.
    void clip(std::vector<float>& p, int axis, float value, bool keepBelow) {
        // Written to a second buffer because each edge still reads the original corners; the swap
        // hands back the result.
        out.clear();
        const size_t n = p.size() / 3;
        for (size_t i = 0; i < n; ++i) {
            const float* a = &p[i * 3];
            const float* b = &p[((i + 1) % n) * 3];
            // Signed distance, positive on the kept side. A corner exactly on the plane counts as
            // inside.
            float da = keepBelow ? value - a[axis] : a[axis] - value;
            float db = keepBelow ? value - b[axis] : b[axis] - value;
            if (da >= 0) out.insert(out.end(), a, a + 3);
            // The edge crosses the plane, so da and db differ and the division is sound. Keeping
            // below 10 with a at 8 and b at 12 gives da = 2, db = -2, t = 0.5, and a new corner at
            // 10.
            if ((da >= 0) != (db >= 0)) {
                float t = da / (da - db);
                out.insert(out.end(), {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t});
            }
        }
        p.swap(out);
    }

    NavBuildSettings s;
    navdetail::TileGrid g;
    std::vector<float> poly, out;
    std::vector<uint16_t> verts, ids, flat, flags;
    std::vector<unsigned char> areas;
    std::vector<std::vector<uint16_t>> polys;
    std::unordered_map<uint64_t, uint16_t> lookup;
    // Edge key to the polygon that first used it and the edge's slot there.
    std::unordered_map<uint32_t, std::pair<uint32_t, int>> edges;
};

// Tiles and builder are prepared before the loop, so one iteration times a pass over all tiles.
// Only FastFlatTiles differs between the two variants.
void recastTiles(benchmark::State& state, bool flat) {
    NavBuildSettings s;
    s.FastFlatTiles = flat;
    const std::vector<TileInput> tiles = levelTiles(s);
    navdetail::TileBuilder builder(s);
    for (auto _ : state)
        for (const TileInput& in : tiles) {
            navdetail::TileData d =
                builder.Build(in.X, in.Y, in.Verts.data(), in.Areas.data(), int(in.Areas.size()), in.YMin, in.YMax);
            // Freed inside the timed loop, as DirectBuilder does, so the costs stay comparable.
            dtFree(d.Data);
        }
    state.counters["tiles"] = double(tiles.size());
    // The rate is tiles times iterations over time, then inverted: 20 tiles in a 1 ms pass read as
    // 50 µs per tile.
    state.counters["seconds_per_tile"] = benchmark::Counter(
        double(tiles.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TileVoxel(benchmark::State& state) { recastTiles(state, false); }
void BM_TileFlat(benchmark::State& state) { recastTiles(state, true); }

void BM_TileDirect(benchmark::State& state) {
    NavBuildSettings s;
    const std::vector<TileInput> tiles = levelTiles(s);
    DirectBuilder builder(s);
    long polys = 0;
    for (auto _ : state)
        for (const TileInput& in : tiles) polys += builder.Build(in);
    state.counters["tiles"] = double(tiles.size());
    state.counters["seconds_per_tile"] = benchmark::Counter(
        double(tiles.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Uses the sum so that the builds' results count as needed.
    benchmark::DoNotOptimize(polys);
}

// The reported time covers a pass over all tiles; seconds_per_tile holds the cost of one.
BENCHMARK(BM_TileVoxel)->Name("Nav/TileBuild/voxel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileFlat)->Name("Nav/TileBuild/flat")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileDirect)->Name("Nav/TileBuild/direct")->Unit(benchmark::kMicrosecond);

}  // namespace
