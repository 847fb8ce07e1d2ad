#pragma once
/// @file Build settings of the navigation surface and the plain value types that
/// cross the navigation boundary. Nothing here names a Recast or Detour type:
/// game code sees only these.

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// How the walkable voxels of a tile are split into regions before they become
/// polygons. Monotone is the fastest and needs no distance field, which suits
/// rebuilds every frame; Watershed gives the nicest polygons and costs the most.
enum class NavPartition { Monotone, Watershed, Layers };

/// Which side of a triangle counts as its top when deciding whether it is a
/// floor. The board's meshes are wound for a renderer whose front faces are
/// clockwise, so "either" is the safe default: the dug ground has no overhangs.
enum class NavFloorFacing { Either, CounterClockwise, Clockwise };

/// Which tiles a rebuild recomputes. Both give the same surface.
enum class NavRebuildMode {
    Full,         ///< every tile that has source geometry, as a complete rebuild does
    Incremental,  ///< only the tiles whose source triangles changed since the last rebuild
};

/// Voxel and agent settings of the navigation surface, in world units. The
/// defaults suit the dig board: 64 cells of about 0.156 units (a 10 × 10 area),
/// channels a few cells wide and characters about one cell tall. Every limit
/// is checked by NavWorld, which reports the offending field by name.
struct NavBuildSettings {
    float CellSize = 0.04f;     ///< voxel size across the floor [Limit: 0.001 .. 10]; a quarter of a board cell or less
    float CellHeight = 0.02f;   ///< voxel height [Limit: 0.001 .. 10]
    float AgentRadius = 0.05f;  ///< how far the surface keeps off walls [Limit: >= 0, < TileSize * CellSize / 2]
    float AgentHeight = 0.16f;  ///< clearance an agent needs above a floor [Limit: >= CellHeight]
    float AgentMaxClimb = 0.04f;   ///< highest step an agent walks up [Limit: >= 0]
    float AgentMaxSlope = 45.f;    ///< steepest floor in degrees [Limit: 0 .. 89]; vertical walls never count
    int TileSize = 24;             ///< tile edge in voxels [Limit: 8 .. 256]; 24 measured fastest for digging frames
    int MaxTiles = 4096;           ///< tiles the surface can hold [Limit: power of two, 1 .. 4096]
    float EdgeMaxLength = 0.5f;    ///< longest polygon edge along a wall [Limit: >= 0; 0 = no limit]
    float EdgeMaxError = 1.3f;     ///< how far a simplified wall may stray, in voxels [Limit: 0.1 .. 3]
    float RegionMinSize = 2.f;     ///< islands narrower than this many voxels are dropped [Limit: >= 0]
    float RegionMergeSize = 20.f;  ///< regions smaller than this many voxels merge with a neighbour [Limit: >= 0]
    float DetailSampleDistance = 0.f;    ///< height detail sampling [Limit: 0 (flat polygons, fastest) or >= CellSize]
    float DetailSampleMaxError = 0.02f;  ///< [Limit: >= 0]
    NavPartition Partition = NavPartition::Monotone;
    /// Also drop floor at the brink of drops deeper than AgentMaxClimb. The board
    /// has no drops (floors are flat, everything else rises as walls, which the
    /// radius already keeps agents off), so it is off by default: it costs about
    /// a tenth of a tile build.
    bool FilterLedges = false;
    /// Tiles whose floors all lie at one height (the dug board) find their walkable
    /// voxels with a 2-D pass instead of Recast's voxelisation, which costs about
    /// half of a tile build. Off: every tile is voxelised.
    bool FastFlatTiles = true;
    NavFloorFacing FloorFacing = NavFloorFacing::Either;
    Vec3 Origin{0, 0, 0};          ///< corner of tile (0, 0); tiles extend from it in both directions
    float PlacementRadius = 0.3f;  ///< how far off the surface (across) a start, target or agent may be and still be
                                   ///< placed on it [Limit: > 0]
    float PlacementHeight = 1.f;   ///< the same, up and down [Limit: > 0]

    /// The defaults with every length scaled for board cells of cellWorld units
    /// (the defaults are for cells of 0.15625). Works for cells of about 0.05 to 2.
    static NavBuildSettings ForBoardCell(float cellWorld);
    /// An empty string when the settings are usable, else what is wrong, naming the field.
    std::string Validate() const;
    /// World size of one tile edge.
    float TileWorldSize() const { return float(TileSize) * CellSize; }
};

/// Tile coordinates of the surface: x along world x, y along world z.
struct NavTileCoord {
    int x = 0, y = 0;
    constexpr bool operator==(const NavTileCoord&) const = default;
};

/// What one rebuild did.
struct NavRebuildStats {
    int TilesExamined = 0;   ///< tiles whose input was looked at
    int TilesBuilt = 0;      ///< tiles whose floor was found again (voxelised or by the 2-D pass)
    int TilesFlat = 0;       ///< of those, tiles whose floors took the 2-D pass (FastFlatTiles)
    int TilesKept = 0;       ///< of those, tiles whose floor came out as before, so their polygons were kept
    int TilesSwapped = 0;    ///< tiles actually replaced, added or removed in the surface
    int TrianglesBuilt = 0;  ///< source triangles fed to the built tiles (a triangle counts once per tile)
    int Failures = 0;        ///< tiles that could not be built (logged)
};

/// How a path query ended.
enum class NavPathStatus {
    Complete,  ///< the path ends at the target
    Partial,   ///< the target can't be reached: the path ends at the nearest reachable point
    Invalid,   ///< no path: no surface under the start, or the agent is switched off
};

/// A path as corner points, from the start to where the path ends.
/// No-go zones: discs of the surface that a path may be asked to keep out of
/// (NavWorld::SetZone). A mask names zones by bit: bit z is zone z.
constexpr int NavMaxZones = 4;
using NavZoneMask = uint8_t;

struct NavPath {
    std::vector<Vec3> Corners;
    NavPathStatus Status = NavPathStatus::Invalid;

    void Clear() {
        Corners.clear();
        Status = NavPathStatus::Invalid;
    }
};

}  // namespace engine
