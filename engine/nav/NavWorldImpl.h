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
        std::vector<uint32_t> Triangles;  ///< positions in the source's input, ascending
        uint64_t Hash = 0;
        float YMin = 0, YMax = 0;
        uint64_t Pass = 0;  ///< the bucketing pass that last produced it
    };
    /// Marks in Source::Areas for triangles that give the surface nothing.
    static constexpr unsigned char Degenerate = 0xfd;  ///< no area: left out silently
    static constexpr unsigned char NotFinite = 0xfe;   ///< a corner is not finite: left out and counted
    static constexpr unsigned char BadIndex = 0xff;    ///< an index out of range: no corners at all
    static bool Kept(unsigned char area) { return area < Degenerate; }
    /// A source keeps every input triangle (in input order, through Order) with what
    /// was derived from it, so that a new input can be compared with the last one:
    /// the board rebuilds a part cell by cell, and a dig changes a run of triangles
    /// in the middle. Only the tiles that the changed triangles reach are sorted again.
    /// Per-triangle data lives in slots, which Order maps input positions to, so
    /// that a run of another length moves the slot numbers of the rest, not their data.
    struct Source {
        std::vector<uint32_t> Order;       ///< slot of each input triangle
        std::vector<uint32_t> FreeSlots;   ///< slots no input triangle uses
        std::vector<float> Raw;            ///< per slot: nine floats, the corners as given
        std::vector<float> World;          ///< per slot: nine floats, the corners in world space
        std::vector<unsigned char> Areas;  ///< per slot: floor or wall, or one of the marks above
        std::vector<int> Ranges;           ///< per slot: tiles reached with their borders, x0 x1 y0 y1
        std::vector<uint64_t> Hashes;      ///< per slot: of the world corners and the area
        std::vector<float> Heights;        ///< per slot: lowest and highest corner
        Mat4 Placement;
        bool Placed = false;  ///< Placement and Raw hold the last input
        int Broken = 0;       ///< input triangles marked NotFinite or BadIndex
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

    /// Takes a new input for a source and marks the tiles whose slice changed;
    /// returns the triangles left out as broken (bad index, not finite or incomplete).
    template <class Index>
    int SetInput(Source& src, std::span<const Vec3> vertices, std::span<const Index> indices, const Mat4& m);
    /// Derives a slot's area, tile range, hash and heights from its world corners.
    void Describe(Source& src, uint32_t slot) const;
    /// Sorts all of the source's triangles into its slices again and marks the tiles whose slice changed.
    void BucketSource(Source& src);
    /// Marks a slot in SpliceSource's list as filled afresh rather than taken over.
    static constexpr uint32_t NewSlot = 0x80000000u;
    /// Replaces input positions [at, at + oldCount) by the given slots: old ones taken
    /// over (partner gives, per old position in the run, its new place in the run or -1)
    /// and NewSlot ones filled afresh. Sorts again only the slices of the tiles that the
    /// unpaired old and new triangles reach; the others only have their positions moved.
    void SpliceSource(Source& src, uint32_t at, uint32_t oldCount, const std::vector<uint32_t>& fresh,
                      const std::vector<int>& partner);
    /// Folds the slice's triangles' hashes and heights into its own.
    static void FinishSlice(const Source& src, Slice& slice);
    /// Stores a slice built afresh for a tile, marking the tile when it differs from the old one.
    void KeepSlice(Source& src, uint64_t key, Slice& fresh);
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
    float CosSlope = 1;  ///< of the steepest floor
    int PolyBits = 10;
    std::unique_ptr<navdetail::TileBuilder> Builder;
    dtNavMesh* Mesh = nullptr;
    uint64_t MeshGeneration = 0;  ///< counts the meshes made by Init; crowds compare it to follow a new one
    dtNavMeshQuery* Query = nullptr;
    dtQueryFilter Filter;
    /// Per zone mask: Filter, keeping out of those zones' polygons (NavZones.cpp).
    dtQueryFilter ZoneFilters[1 << NavMaxZones];
    struct Zone {
        bool On = false;
        float X = 0, Z = 0, Radius = 0;
    };
    Zone Zones[NavMaxZones];
    /// Sets the zone flags of one tile's polygons from Zones (nothing for a null tile).
    void MarkZones(const dtMeshTile* tile);
    /// MarkZones for every tile of the mesh.
    void MarkAllZones();
    bool AnyZone() const;

    bool CompareInputs = true;
    uint32_t NextSource = 1;
    std::map<uint32_t, Source> Sources;  // ordered: tile input is gathered in id order
    std::unordered_set<uint64_t> Dirty;
    std::unordered_map<uint64_t, Tile> Tiles;
    std::unordered_map<uint64_t, std::string> FailedTiles;      // tile -> what was last reported
    std::unordered_map<uint64_t, navdetail::FlatKey> FlatKeys;  // tile -> its floor at the last build
    std::vector<NavTileCoord> LastChanged;
    uint64_t Version = 0;
    int TileMinX = 0, TileMinY = 0, TileMaxX = -1, TileMaxY = -1;

    // Working buffers reused across builds and queries.
    std::vector<float> TileVerts;
    std::vector<unsigned char> TileAreas;
    std::vector<float> PlacedScratch;  // world vertices of a source's whole input
    std::vector<uint32_t> SlotScratch;
    std::vector<uint32_t> KeptScratch;
    std::vector<int> AlignTable, AlignNext, AlignPartner;
    std::vector<uint64_t> TouchedScratch;
    std::vector<std::vector<uint32_t>> TouchedLists;
    Slice SliceScratch;
    std::vector<Slice> DenseScratch;
    uint64_t BucketPass = 0;
    mutable std::vector<dtPolyRef> PathPolys;
    mutable std::vector<float> StraightVerts;
    // Connected areas, labelled per polygon (tile base + polygon index) for one surface version.
    mutable uint64_t AreasVersion = ~0ull, AreasGeneration = ~0ull;
    mutable std::vector<int> AreaTileBase;             // per tile slot: its first polygon's label, -1 for none
    mutable std::vector<const dtMeshTile*> AreaTiles;  // per tile slot
    mutable std::vector<int> AreaLive;                 // tile slots in use, in order
    mutable std::vector<int> AreaLabels;
    mutable std::vector<dtPolyRef> AreaStack;
    mutable uint64_t PathSearches = 0;
};

}  // namespace engine
