/*
 * Turns the triangles of one tile into Detour tile data through Recast's steps: walkable columns,
 * erosion, regions, contours, polygons. A tile whose floors lie at one height gets its columns
 * from a 2-D marking pass, and the others are voxelised; from erosion on, both share the same
 * path. The tile is built with a border around it that its polygons do not include, so neighbours
 * agree along the seam. A flat tile can also be summed up in a key, and when the key matches the
 * last one the build stops early. Working buffers are kept between builds, so one builder handles
 * one tile at a time.
 */
#include "engine/nav/NavTileBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine::navdetail {

TileGrid MakeTileGrid(const NavBuildSettings& s) {
    TileGrid g;
    g.WalkableHeight = int(std::ceil(s.AgentHeight / s.CellHeight));
    g.WalkableClimb = int(std::floor(s.AgentMaxClimb / s.CellHeight));
    // The small subtraction absorbs float error, so a quotient such as 3.0000002 gives 3 voxels
    // and not 4. A radius of 0 still gives 0.
    g.WalkableRadius = int(std::ceil(s.AgentRadius / s.CellSize - 1e-4f));
    // Three voxels past the erosion keep the tile's edge polygons identical to a
    // build of the whole area, so neighbouring tiles meet without seams.
    g.BorderSize = g.WalkableRadius + 3;
    g.TileWorld = s.TileWorldSize();
    g.BorderWorld = float(g.BorderSize) * s.CellSize;
    return g;
}

struct TileBuilder::Scratch {
    // Created with false, which turns off Recast's logging and timers.
    rcContext ctx{false};
    // Kept to reuse their memory. After a successful buildFlat, Floor holds the final walkable
    // columns, and Build reads them for the key.
    std::vector<unsigned char> Floor, Blocked;  // per voxel column of the flat path
};

TileBuilder::TileBuilder(const NavBuildSettings& s)
    : settings(s), grid(MakeTileGrid(s)), scratch(std::make_unique<Scratch>()) {}

// Defined here because unique_ptr needs the complete Scratch to delete it.
TileBuilder::~TileBuilder() = default;

namespace {

// Frees Recast's working structures on every way out of a build.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Parts start out null and Recast's free functions accept null, so an early return frees just
    // what exists. Code that frees a part sooner must null or replace its pointer, or it would be
    // freed twice here.
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// The x extent of a triangle (xz) within the band za <= z <= zb; false when it
// does not reach the band. Closed, so a triangle that only touches the band
// counts, as Recast's clipping gives a touched column a span. Works for
// triangles seen edge-on (walls), which are segments from above.
bool bandExtent(const float* a, const float* b, const float* c, float za, float zb, float& xmin, float& xmax) {
    // The outermost points of a triangle cut to a band lie on its edges, so clipping the three
    // edges is enough. For an edge from x 0, z 0 to x 4, z 2 and the band 0.5 to 1, t runs from
    // 0.25 to 0.5 and x from 1 to 2.
    const float* v[3] = {a, b, c};
    xmin = INFINITY;
    xmax = -INFINITY;
    for (int i = 0; i < 3; ++i) {
        const float* p = v[i];
        const float* q = v[(i + 1) % 3];
        float pz = p[2], qz = q[2];
        float lo = std::min(pz, qz), hi = std::max(pz, qz);
        if (hi < za || lo > zb) continue;
        // An edge parallel to the band lies in it as a whole; the formula below would divide by
        // zero.
        if (pz == qz) {
            xmin = std::min({xmin, p[0], q[0]});
            xmax = std::max({xmax, p[0], q[0]});
            continue;
        }
        // The part of edge p-q inside the band.
        float t0 = (std::clamp(za, lo, hi) - pz) / (qz - pz);
        // Clamping to the edge's own z range keeps t between 0 and 1, so an edge that ends inside
        // the band contributes its end point.
        float t1 = (std::clamp(zb, lo, hi) - pz) / (qz - pz);
        float x0 = p[0] + (q[0] - p[0]) * t0, x1 = p[0] + (q[0] - p[0]) * t1;
        xmin = std::min({xmin, x0, x1});
        xmax = std::max({xmax, x0, x1});
    }
    // If no edge met the band, xmin is still infinite and above xmax, so this is false.
    return xmin <= xmax;
}

TileData fail(int, int, const char* step) {
    TileData d;
    d.Failed = true;
    d.Step = step;
    return d;
}

}  // namespace

// Fills chf and scratch->Floor, or returns false when the tile is not flat, has no floor or memory
// runs out. After false, chf may be half filled and must be dropped. Expects nine floats per
// triangle in verts and one entry per triangle in areas.
bool TileBuilder::buildFlat(const rcConfig& cfg, const float* verts, const unsigned char* areas, int triCount,
                            rcCompactHeightfield& chf) {
    // Only for tiles whose floors all lie at one height (within half a voxel):
    // then the walkable voxels are the columns a floor covers and no obstacle
    // rising into the agent's height touches, which a 2-D pass finds far faster
    // than voxelising every triangle.
    float y0 = 0;
    bool haveFloor = false;
    for (int t = 0; t < triCount; ++t) {
        if (areas[t] != WalkableArea) continue;
        for (int k = 0; k < 3; ++k) {
            float y = verts[t * 9 + k * 3 + 1];
            // The first floor vertex sets the level and the rest are measured against it: with ch
            // at 0.02, a vertex 0.015 higher sends the tile to voxelisation.
            if (!haveFloor) {
                y0 = y;
                haveFloor = true;
            } else if (std::fabs(y - y0) > cfg.ch * 0.5f) {
                return false;
            }
        }
    }
    if (!haveFloor) return false;
    const int w = cfg.width, h = cfg.height;
    const float cs = cfg.cs;
    std::vector<unsigned char>& floor = scratch->Floor;
    std::vector<unsigned char>& blocked = scratch->Blocked;
    // Clears the marks of the previous tile, since the buffers are reused.
    floor.assign(size_t(w) * h, 0);
    blocked.assign(size_t(w) * h, 0);
    // With the default 2 voxels of climb and 8 of height, the limits are 0.04 and 0.16 above the
    // floor. A triangle from 0 to 0.3 blocks, one that ends at 0.03 is a step, and one that starts
    // at 0.2 is overhead.
    const float climbTop = y0 + float(cfg.walkableClimb) * cfg.ch;
    const float headTop = y0 + float(cfg.walkableHeight) * cfg.ch;
    for (int t = 0; t < triCount; ++t) {
        const float* a = verts + t * 9;
        const float* b = a + 3;
        const float* c = a + 6;
        const bool isFloor = areas[t] == WalkableArea;
        if (!isFloor) {
            float lo = std::min({a[1], b[1], c[1]}), hi = std::max({a[1], b[1], c[1]});
            if (hi <= climbTop || lo >= headTop) continue;  // a step, or overhead: no obstacle
        }
        // Floors and obstacles are marked apart because triangles come in no set order; they are
        // combined once both are complete.
        std::vector<unsigned char>& mark = isFloor ? floor : blocked;
        int z0 = int(std::floor((std::min({a[2], b[2], c[2]}) - cfg.bmin[2]) / cs));
        int z1 = int(std::floor((std::max({a[2], b[2], c[2]}) - cfg.bmin[2]) / cs));
        // Clipped to the grid. A triangle wholly in front of or behind it ends with z0 above z1,
        // and the loop does not run.
        z0 = std::max(z0, 0), z1 = std::min(z1, h - 1);
        for (int z = z0; z <= z1; ++z) {
            float za = cfg.bmin[2] + float(z) * cs, xmin, xmax;
            if (!bandExtent(a, b, c, za, za + cs, xmin, xmax)) continue;
            int x0 = std::max(int(std::floor((xmin - cfg.bmin[0]) / cs)), 0);
            int x1 = std::min(int(std::floor((xmax - cfg.bmin[0]) / cs)), w - 1);
            // Without the test, a triangle beside the grid would give a negative length, which
            // turns into a huge size_t.
            if (x0 <= x1) std::memset(&mark[size_t(x0) + size_t(z) * w], 1, size_t(x1 - x0 + 1));
        }
    }

    int spanCount = 0;
    for (size_t i = 0; i < floor.size(); ++i) {
        // An obstacle wins over a floor in the same column. Floor now holds 0 or 1, so the sum is
        // the number of spans.
        floor[i] = floor[i] && !blocked[i];
        spanCount += floor[i];
    }
    chf.width = w;
    chf.height = h;
    chf.spanCount = spanCount;
    chf.walkableHeight = cfg.walkableHeight;
    chf.walkableClimb = cfg.walkableClimb;
    chf.maxRegions = 0;
    rcVcopy(chf.bmin, cfg.bmin);
    rcVcopy(chf.bmax, cfg.bmax);
    // Matches rcBuildCompactHeightfield, which also raises the top by the walkable height.
    chf.bmax[1] += float(cfg.walkableHeight) * cfg.ch;
    chf.cs = cfg.cs;
    chf.ch = cfg.ch;
    // Recast's own allocator is required, because rcFreeCompactHeightfield releases these arrays.
    // A fully blocked tile has no spans, so at least one is requested to keep a zero-size
    // allocation from looking like a failure.
    chf.cells = static_cast<rcCompactCell*>(rcAlloc(sizeof(rcCompactCell) * size_t(w) * h, RC_ALLOC_PERM));
    chf.spans =
        static_cast<rcCompactSpan*>(rcAlloc(sizeof(rcCompactSpan) * size_t(std::max(spanCount, 1)), RC_ALLOC_PERM));
    chf.areas = static_cast<unsigned char*>(rcAlloc(size_t(std::max(spanCount, 1)), RC_ALLOC_PERM));
    if (!chf.cells || !chf.spans || !chf.areas) return false;
    std::memset(chf.cells, 0, sizeof(rcCompactCell) * size_t(w) * h);
    std::memset(chf.spans, 0, sizeof(rcCompactSpan) * size_t(std::max(spanCount, 1)));
    // The span's floor level as Recast's rasteriser would give it.
    const int sy = std::clamp(int(std::ceil((y0 - cfg.bmin[1]) / cfg.ch)), 1, 0xffff);
    int idx = 0;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            rcCompactCell& cell = chf.cells[x + z * w];
            // Set for empty columns as well; their count of 0 is what marks them empty.
            cell.index = unsigned(idx);
            cell.count = 0;
            if (!floor[size_t(x) + size_t(z) * w]) continue;
            cell.count = 1;
            chf.spans[idx].y = (unsigned short)sy;
            // The largest clearance a compact span can hold. It fits because whatever hangs over a
            // walkable column starts at headTop or higher.
            chf.spans[idx].h = 0xff;
            chf.areas[idx] = WalkableArea;
            ++idx;
        }
    // A second pass, since a column's links depend on whether its neighbours have spans, including
    // ones filled after it. With a single floor level, a neighbour that has a span is within reach
    // and needs no climb test.
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            const rcCompactCell& cell = chf.cells[x + z * w];
            if (!cell.count) continue;
            rcCompactSpan& span = chf.spans[cell.index];
            for (int dir = 0; dir < 4; ++dir) {
                int nx = x + rcGetDirOffsetX(dir), nz = z + rcGetDirOffsetY(dir);
                bool open = nx >= 0 && nz >= 0 && nx < w && nz < h && chf.cells[nx + nz * w].count;
                // 0 is the neighbour's only layer. Closed sides must be written too, because the
                // zeroed memory would read as a link to layer 0.
                rcSetCon(span, dir, open ? 0 : RC_NOT_CONNECTED);
            }
        }
    return true;
}

// Returns one of four outcomes: Data for the navigation mesh, an empty result when the tile has no
// polygons, Unchanged without Data when the floor matches key, or Failed with the step that went
// wrong. When a key is passed, it is replaced by this tile's own, which becomes invalid if the
// tile is not flat or its settings rule out a key.
TileData TileBuilder::Build(int tx, int ty, const float* verts, const unsigned char* areas, int triCount, float ymin,
                            float ymax, FlatKey* key, bool reuse) {
    if (triCount <= 0) return {};
    rcContext* ctx = &scratch->ctx;
    const NavBuildSettings& s = settings;

    rcConfig cfg{};
    cfg.cs = s.CellSize;
    cfg.ch = s.CellHeight;
    cfg.walkableSlopeAngle = s.AgentMaxSlope;
    cfg.walkableHeight = grid.WalkableHeight;
    cfg.walkableClimb = grid.WalkableClimb;
    cfg.walkableRadius = grid.WalkableRadius;
    // Whole voxels, rounded down: 0.5 / 0.04 = 12.5 becomes 12. Zero means no limit to Recast.
    cfg.maxEdgeLen = int(s.EdgeMaxLength / s.CellSize);
    cfg.maxSimplificationError = s.EdgeMaxError;
    // Recast wants areas in voxels, so the widths are squared: 2 becomes 4 and 20 becomes 400.
    cfg.minRegionArea = int(s.RegionMinSize * s.RegionMinSize);
    cfg.mergeRegionArea = int(s.RegionMergeSize * s.RegionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.TileSize;
    cfg.borderSize = grid.BorderSize;
    // Border on both sides: 24 + 2 * 5 = 34 columns with the defaults.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.DetailSampleDistance;
    cfg.detailSampleMaxError = s.DetailSampleMaxError;

    // The bounds take in the border: with the defaults and the origin at 0, tile 0 runs from -0.2
    // to 1.16, which is 34 voxels of 0.04.
    cfg.bmin[0] = s.Origin.x + float(tx) * grid.TileWorld - grid.BorderWorld;
    cfg.bmin[2] = s.Origin.z + float(ty) * grid.TileWorld - grid.BorderWorld;
    cfg.bmax[0] = s.Origin.x + float(tx + 1) * grid.TileWorld + grid.BorderWorld;
    cfg.bmax[2] = s.Origin.z + float(ty + 1) * grid.TileWorld + grid.BorderWorld;
    // Height range from the tile's own triangles, so the tile depends on nothing else.
    cfg.bmin[1] = ymin - s.CellHeight;
    cfg.bmax[1] = ymax + s.AgentHeight + s.CellHeight;

    RecastParts p;
    p.chf = rcAllocCompactHeightfield();
    if (!p.chf) return fail(tx, ty, "out of memory for the compact heightfield");
    const bool flat = s.FastFlatTiles && buildFlat(cfg, verts, areas, triCount, *p.chf);
    if (key) {
        // Only where the reach is known: the monotone partition and no ledge filter
        // look no further than the erosion radius and one column past it.
        FlatKey fresh;
        fresh.Valid = flat && s.Partition == NavPartition::Monotone && !s.FilterLedges;
        if (fresh.Valid) {
            // With a radius of 2 the reach is 3, so in a grid of 34 with a border of 5 the key
            // covers columns 2 to 31 each way. Changes farther out do not invalidate it.
            const int reach = std::min(cfg.walkableRadius + 1, cfg.borderSize);
            const int x0 = cfg.borderSize - reach, x1 = cfg.width - cfg.borderSize + reach;
            const int z0 = cfg.borderSize - reach, z1 = cfg.height - cfg.borderSize + reach;
            fresh.Columns.reserve(size_t(x1 - x0) * size_t(z1 - z0));
            for (int z = z0; z < z1; ++z) {
                const unsigned char* row = &scratch->Floor[size_t(z) * size_t(cfg.width)];
                fresh.Columns.insert(fresh.Columns.end(), row + x0, row + x1);
            }
            // The spans of a flat tile share one level, so the first stands for the rest.
            fresh.Level = p.chf->spanCount > 0 ? p.chf->spans[0].y : 0;
            // Level counts from bmin, so the same columns and level at another base height would
            // be a different floor; the range tells them apart.
            fresh.YMin = cfg.bmin[1];
            fresh.YMax = cfg.bmax[1];
        }
        // Compared before the move below empties fresh. With reuse off the tile is built in any
        // case, but its key is still recorded for next time.
        const bool same = reuse && fresh.Valid && key->Valid && fresh == *key;
        *key = std::move(fresh);
        if (same) {
            TileData out;
            out.Flat = true;
            out.Unchanged = true;
            return out;
        }
    }
    if (!flat) {
        rcFreeCompactHeightfield(p.chf);  // a half-filled flat attempt is dropped whole
        p.chf = rcAllocCompactHeightfield();
        p.solid = rcAllocHeightfield();
        if (!p.chf || !p.solid ||
            !rcCreateHeightfield(ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return fail(tx, ty, "out of memory for the heightfield");
        if (!rcRasterizeTriangles(ctx, verts, areas, triCount, *p.solid, cfg.walkableClimb))
            return fail(tx, ty, "rasterisation");

        // This filter makes low obstacles walkable and the ones after it take walkability away.
        // Run later, it could bring back spans they had ruled out.
        rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *p.solid);
        if (s.FilterLedges) rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
        rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *p.solid);

        if (!rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf))
            return fail(tx, ty, "compact heightfield");
        // The compact form holds what the later steps need, so the large heightfield is freed now
        // and nulled for the destructor's sake.
        rcFreeHeightField(p.solid);
        p.solid = nullptr;
    }
    // Pulls the floor back from walls by the agent's radius, so that an agent's centre can follow
    // the polygon edges. It must come before the regions, which are formed from what is left.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(ctx, cfg.walkableRadius, *p.chf)) return fail(tx, ty, "erosion");

    bool regionsOk = false;
    // Watershed needs the distance field built first; the others do without it. Layers takes no
    // merge size. A value outside the enum leaves regionsOk false and fails the tile.
    switch (s.Partition) {
        case NavPartition::Monotone:
            regionsOk = rcBuildRegionsMonotone(ctx, *p.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Watershed:
            regionsOk = rcBuildDistanceField(ctx, *p.chf) &&
                        rcBuildRegions(ctx, *p.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regionsOk = rcBuildLayerRegions(ctx, *p.chf, cfg.borderSize, cfg.minRegionArea);
            break;
    }
    if (!regionsOk) return fail(tx, ty, "regions");

    p.cset = rcAllocContourSet();
    if (!p.cset || !rcBuildContours(ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset))
        return fail(tx, ty, "contours");
    TileData out;
    out.Flat = flat;
    if (p.cset->nconts == 0) return out;  // floor only in the border: no polygons of this tile

    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh)) return fail(tx, ty, "polygons");
    if (p.pmesh->npolys == 0) return out;
    // Vertex indices are 16 bits wide and 0xffff is reserved as the empty index.
    if (p.pmesh->nverts >= 0xffff) return fail(tx, ty, "too many vertices in one tile (use a smaller TileSize)");

    // At distance 0 there is no detail mesh, and Detour makes plain triangles from the polygons
    // instead.
    if (cfg.detailSampleDist > 0) {
        p.dmesh = rcAllocPolyMeshDetail();
        if (!p.dmesh ||
            !rcBuildPolyMeshDetail(ctx, *p.pmesh, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.dmesh))
            return fail(tx, ty, "height detail");
    }

    // dtQueryFilter refuses a polygon whose flags are 0, so without this step no path could enter
    // the tile.
    for (int i = 0; i < p.pmesh->npolys; ++i) p.pmesh->flags[i] = p.pmesh->areas[i] == WalkableArea ? WalkableFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = p.pmesh->verts;
    params.vertCount = p.pmesh->nverts;
    params.polys = p.pmesh->polys;
    params.polyAreas = p.pmesh->areas;
    params.polyFlags = p.pmesh->flags;
    params.polyCount = p.pmesh->npolys;
    params.nvp = p.pmesh->nvp;
    if (p.dmesh) {
        params.detailMeshes = p.dmesh->meshes;
        params.detailVerts = p.dmesh->verts;
        params.detailVertsCount = p.dmesh->nverts;
        params.detailTris = p.dmesh->tris;
        params.detailTriCount = p.dmesh->ntris;
    }
    // World units here, whereas cfg held the same limits in voxels.
    params.walkableHeight = s.AgentHeight;
    params.walkableRadius = s.AgentRadius;
    params.walkableClimb = s.AgentMaxClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    // Taken from the polygon mesh and not from cfg, because Recast has already removed the border
    // there and the vertices count from that corner.
    for (int i = 0; i < 3; ++i) {
        params.bmin[i] = p.pmesh->bmin[i];
        params.bmax[i] = p.pmesh->bmax[i];
    }
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    // Detour allocates Data with its own allocator, so it must be released with dtFree or by a
    // navigation mesh that takes it over.
    if (!dtCreateNavMeshData(&params, &out.Data, &out.Size)) return fail(tx, ty, "navigation data");
    return out;
}

}  // namespace engine::navdetail
