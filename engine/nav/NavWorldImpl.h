#pragma once
// Private to engine/nav: the state behind NavWorld, shared with NavCrowd.
// This is the only header that names Detour types; include it from .cpp files only.

#include "engine/nav/NavTileBuilder.h"
#include "engine/nav/NavWorld.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourStatus.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace engine {

/// Plain words for a Detour status, for log lines.
const char* DescribeNavStatus(dtStatus status);

struct NavWorld::Impl {
    static uint64_t Key(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    static NavTileCoord FromKey(uint64_t k) { return {int(int32_t(k >> 32)), int(int32_t(k & 0xffffffffu))}; }

    /// One source's triangles that reach one tile (including its border).
    struct Slice {
        std::vector<uint32_t> Triangles;  ///< indices into the source's triangle list
        uint64_t Hash = 0;
        float YMin = 0, YMax = 0;
        uint64_t Pass = 0;  ///< the bucketing pass that last produced it
    };
    struct Source {
        std::vector<float> Verts;          ///< world space, three floats per vertex
        std::vector<uint32_t> Indices;     ///< three per kept triangle
        std::vector<unsigned char> Areas;  ///< one per kept triangle
        std::unordered_map<uint64_t, Slice> Slices;
    };
    struct Tile {
        dtTileRef Ref = 0;
        uint64_t DataHash = 0;  ///< of the data as built, before Detour links it in place
        int DataSize = 0;
    };

    explicit Impl(const NavBuildSettings& s);
    ~Impl();
    bool Init(const NavBuildSettings& s);

    /// Sorts the source's triangles into its slices again and marks the tiles whose slice changed.
    void BucketSource(Source& src);
    void FillSource(Source& src, std::span<const Vec3> vertices, std::span<const uint32_t> indices, const Mat4& m,
                    int& dropped) const;
    /// Rebuilds one tile from its current input; adds to stats. With reuse, a flat
    /// tile whose floor comes out as at its last build keeps its polygons.
    void RebuildTile(uint64_t key, NavRebuildStats& stats, bool reuse);
    /// Logs a tile that could not be built or added, once until it succeeds.
    void ReportTile(uint64_t key, const std::string& what);

    dtPolyRef Nearest(Vec3 p, const float* halfExtents, float* nearest) const;
    /// Connected area of a polygon (see NavWorld::AreaAt); -1 for no polygon.
    int AreaOf(dtPolyRef ref) const;
    /// Polygon of the given connected area nearest p (across the ground), and its
    /// point nearest p; 0 when the area has none.
    dtPolyRef NearestInArea(int area, const float* p, float* nearest) const;
    /// Labels every polygon with its connected area, once per surface version.
    void LabelAreas() const;
    /// Half extents that reach every tile of the surface from p.
    void WideExtents(Vec3 p, float* ext) const;

    NavBuildSettings Settings;
    navdetail::TileGrid Grid;
    int PolyBits = 10;
    std::unique_ptr<navdetail::TileBuilder> Builder;
    dtNavMesh* Mesh = nullptr;
    uint64_t MeshGeneration = 0;  ///< counts the meshes made by Init; crowds compare it to follow a new one
    dtNavMeshQuery* Query = nullptr;
    dtQueryFilter Filter;

    uint32_t NextSource = 1;
    std::map<uint32_t, Source> Sources;  // ordered: tile input is gathered in id order
    std::unordered_set<uint64_t> Dirty;
    std::unordered_map<uint64_t, Tile> Tiles;
    std::unordered_map<uint64_t, std::string> FailedTiles;  // tile -> what was last reported
    std::unordered_map<uint64_t, navdetail::FlatKey> FlatKeys;  // tile -> its floor at the last build
    std::vector<NavTileCoord> LastChanged;
    uint64_t Version = 0;
    int TileMinX = 0, TileMinY = 0, TileMaxX = -1, TileMaxY = -1;

    // Working buffers reused across builds and queries.
    std::vector<float> TileVerts;
    std::vector<unsigned char> TileAreas;
    std::vector<uint32_t> IndexScratch;
    std::vector<int> RangeScratch;
    std::vector<uint64_t> TriangleHashes;
    std::vector<float> TriangleHeights;
    std::vector<Slice> DenseScratch;
    uint64_t BucketPass = 0;
    mutable std::vector<dtPolyRef> PathPolys;
    mutable std::vector<float> StraightVerts;
    // Connected areas, labelled per polygon (tile base + polygon index) for one surface version.
    mutable uint64_t AreasVersion = ~0ull, AreasGeneration = ~0ull;
    mutable std::vector<int> AreaTileBase;  // per tile slot: its first polygon's label, -1 for none
    mutable std::vector<const dtMeshTile*> AreaTiles;  // per tile slot
    mutable std::vector<int> AreaLive;                 // tile slots in use, in order
    mutable std::vector<int> AreaLabels;
    mutable std::vector<dtPolyRef> AreaStack;
    mutable uint64_t PathSearches = 0;
};

}  // namespace engine
