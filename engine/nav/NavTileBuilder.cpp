#include "engine/nav/NavTileBuilder.h"

#include "engine/core/Log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <string>

namespace engine::navdetail {

TileGrid MakeTileGrid(const NavBuildSettings& s) {
    TileGrid g;
    g.WalkableHeight = int(std::ceil(s.AgentHeight / s.CellHeight));
    g.WalkableClimb = int(std::floor(s.AgentMaxClimb / s.CellHeight));
    g.WalkableRadius = int(std::ceil(s.AgentRadius / s.CellSize - 1e-4f));
    // Three voxels past the erosion keep the tile's edge polygons identical to a
    // build of the whole area, so neighbouring tiles meet without seams.
    g.BorderSize = g.WalkableRadius + 3;
    g.TileWorld = s.TileWorldSize();
    g.BorderWorld = float(g.BorderSize) * s.CellSize;
    return g;
}

struct TileBuilder::Scratch {
    rcContext ctx{false};
};

TileBuilder::TileBuilder(const NavBuildSettings& s)
    : settings(s), grid(MakeTileGrid(s)), scratch(std::make_unique<Scratch>()) {}

TileBuilder::~TileBuilder() = default;

namespace {

// Frees Recast's working structures on every way out of a build.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

TileData fail(int tx, int ty, const char* step) {
    Log::Error(std::string("Navigation: tile (") + std::to_string(tx) + ", " + std::to_string(ty) +
               ") could not be built: " + step);
    TileData d;
    d.Failed = true;
    return d;
}

}  // namespace

TileData TileBuilder::Build(int tx, int ty, const float* verts, const unsigned char* areas, int triCount, float ymin,
                            float ymax) {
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
    cfg.maxEdgeLen = int(s.EdgeMaxLength / s.CellSize);
    cfg.maxSimplificationError = s.EdgeMaxError;
    cfg.minRegionArea = int(s.RegionMinSize * s.RegionMinSize);
    cfg.mergeRegionArea = int(s.RegionMergeSize * s.RegionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.TileSize;
    cfg.borderSize = grid.BorderSize;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.DetailSampleDistance;
    cfg.detailSampleMaxError = s.DetailSampleMaxError;

    cfg.bmin[0] = s.Origin.x + float(tx) * grid.TileWorld - grid.BorderWorld;
    cfg.bmin[2] = s.Origin.z + float(ty) * grid.TileWorld - grid.BorderWorld;
    cfg.bmax[0] = s.Origin.x + float(tx + 1) * grid.TileWorld + grid.BorderWorld;
    cfg.bmax[2] = s.Origin.z + float(ty + 1) * grid.TileWorld + grid.BorderWorld;
    // Height range from the tile's own triangles, so the tile depends on nothing else.
    cfg.bmin[1] = ymin - s.CellHeight;
    cfg.bmax[1] = ymax + s.AgentHeight + s.CellHeight;

    RecastParts p;
    p.solid = rcAllocHeightfield();
    if (!p.solid || !rcCreateHeightfield(ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(tx, ty, "out of memory for the heightfield");
    if (!rcRasterizeTriangles(ctx, verts, areas, triCount, *p.solid, cfg.walkableClimb))
        return fail(tx, ty, "rasterisation");

    rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *p.solid);
    if (s.FilterLedges) rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *p.solid);

    p.chf = rcAllocCompactHeightfield();
    if (!p.chf || !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf))
        return fail(tx, ty, "compact heightfield");
    rcFreeHeightField(p.solid);
    p.solid = nullptr;
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(ctx, cfg.walkableRadius, *p.chf))
        return fail(tx, ty, "erosion");

    bool regionsOk = false;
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
    if (p.cset->nconts == 0) return {};

    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh)) return fail(tx, ty, "polygons");
    if (p.pmesh->npolys == 0) return {};
    if (p.pmesh->nverts >= 0xffff) return fail(tx, ty, "too many vertices in one tile (use a smaller TileSize)");

    if (cfg.detailSampleDist > 0) {
        p.dmesh = rcAllocPolyMeshDetail();
        if (!p.dmesh || !rcBuildPolyMeshDetail(ctx, *p.pmesh, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                                               *p.dmesh))
            return fail(tx, ty, "height detail");
    }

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
    params.walkableHeight = s.AgentHeight;
    params.walkableRadius = s.AgentRadius;
    params.walkableClimb = s.AgentMaxClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    for (int i = 0; i < 3; ++i) {
        params.bmin[i] = p.pmesh->bmin[i];
        params.bmax[i] = p.pmesh->bmax[i];
    }
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    TileData out;
    if (!dtCreateNavMeshData(&params, &out.Data, &out.Size)) return fail(tx, ty, "navigation data");
    return out;
}

}  // namespace engine::navdetail
