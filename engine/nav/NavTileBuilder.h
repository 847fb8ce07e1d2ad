#pragma once
// Private to engine/nav: turns one tile's triangles into Detour tile data.
// The interface uses plain arrays so that this header needs no Recast type.

#include "engine/nav/NavSettings.h"

#include <memory>

struct rcConfig;
struct rcCompactHeightfield;
#include <vector>

namespace engine::navdetail {

/// Recast's walkable area id; other triangles are obstacles (walls).
constexpr unsigned char WalkableArea = 63;
constexpr unsigned short WalkableFlag = 1;
/// The polygon flag of no-go zone z (NavWorld::SetZone), and the flags of a zone mask.
constexpr unsigned short ZoneFlag(int z) { return (unsigned short)(WalkableFlag << (z + 1)); }
constexpr unsigned short ZoneFlags(unsigned mask) { return (unsigned short)((mask & ((1u << NavMaxZones) - 1)) << 1); }

/// Voxel numbers derived from the settings, shared by the bucketing and the build.
struct TileGrid {
    int WalkableHeight = 0;
    int WalkableClimb = 0;
    int WalkableRadius = 0;
    int BorderSize = 0;
    float TileWorld = 0;
    float BorderWorld = 0;
};
TileGrid MakeTileGrid(const NavBuildSettings& s);

/// Result of one tile build. Data is allocated with dtAlloc and owned by the
/// caller (hand it to the navigation mesh or free it with dtFree).
struct TileData {
    unsigned char* Data = nullptr;
    int Size = 0;
    bool Failed = false;         ///< true when Recast or Detour refused the input
    bool Flat = false;           ///< the walkable voxels came from the 2-D pass
    bool Unchanged = false;      ///< the floor came out as last time, so the polygons would too: no data
    const char* Step = nullptr;  ///< the step that failed, for the log
};

/// What a flat tile's polygons depend on: its walkable columns within reach of
/// the tile (the erosion radius and one column more; the rest of the border
/// only keeps the tile's edges in step with its neighbours), their floor level
/// and the tile's height range. Equal keys give equal polygons.
struct FlatKey {
    std::vector<unsigned char> Columns;
    unsigned Level = 0;
    float YMin = 0, YMax = 0;
    bool Valid = false;
    bool operator==(const FlatKey&) const = default;
};

/// Reusable working memory of the builders.
class TileBuilder {
public:
    explicit TileBuilder(const NavBuildSettings& settings);
    ~TileBuilder();
    TileBuilder(const TileBuilder&) = delete;
    TileBuilder& operator=(const TileBuilder&) = delete;

    /// verts: nine floats per triangle (world space); areas: one per triangle.
    /// ymin/ymax: height range of the triangles. An empty tile gives no data.
    /// key, when given, receives the tile's FlatKey (Valid only for flat tiles);
    /// with reuse, a key equal to the one it held stops the build with Unchanged.
    TileData Build(int tx, int ty, const float* verts, const unsigned char* areas, int triCount, float ymin,
                   float ymax, FlatKey* key = nullptr, bool reuse = false);

private:
    struct Scratch;
    bool buildFlat(const rcConfig& cfg, const float* verts, const unsigned char* areas, int triCount,
                   rcCompactHeightfield& chf);
    NavBuildSettings settings;
    TileGrid grid;
    std::unique_ptr<Scratch> scratch;
};

}  // namespace engine::navdetail
