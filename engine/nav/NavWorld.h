#pragma once
/// @file The navigation surface: a tiled navigation mesh built with Recast from
/// source triangle meshes in world space, and the path queries on it.
///
/// Sources are added, updated and removed at any time; nothing is rebuilt until
/// Rebuild(). Each source's triangles are sorted into the tiles they can affect
/// (a tile plus the border its build reads), with a hash per tile. An update
/// marks exactly the tiles whose triangle list changed, so Rebuild(Incremental)
/// recomputes only those, and a frame with no change recomputes nothing. A tile
/// is a pure function of its input triangles (taken in source-id order), which
/// is why the incremental result equals a full one. An incremental rebuild also
/// stops at a flat tile's floor when it comes out as at the tile's last build
/// (a change in the far border only), since the polygons would come out the same.
///
/// Single-threaded: call everything from the main thread.

#include "engine/nav/NavSettings.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

/// Handle of one source mesh. Value 0 is never a live source.
struct NavSourceId {
    uint32_t Value = 0;
    constexpr bool operator==(const NavSourceId&) const = default;
    explicit operator bool() const { return Value != 0; }
};

class NavCrowd;

class NavWorld {
public:
    /// Settings that fail Validate() are logged (error level, naming the field)
    /// and replaced by the defaults, so the world always works.
    explicit NavWorld(const NavBuildSettings& settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    const NavBuildSettings& Settings() const { return settings; }
    /// Changing settings drops every tile and marks all sources for rebuild.
    /// Returns false (and keeps the old settings) when they fail Validate().
    bool SetSettings(const NavBuildSettings& settings);

    /// Adds a mesh: vertices in its own space, three indices per triangle, and
    /// the matrix that takes its vertices to world space. Indices out of range
    /// drop their triangle (counted in the warning that is logged).
    NavSourceId AddSource(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                          const Mat4& toWorld = Mat4::Identity());
    /// Replaces a source's triangles or placement. Unknown ids are ignored.
    void UpdateSource(NavSourceId id, std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                      const Mat4& toWorld = Mat4::Identity());
    /// The same for meshes that keep their indices as int (engine::Mesh); negative indices drop their triangle.
    NavSourceId AddSource(std::span<const Vec3> vertices, std::span<const int> indices,
                          const Mat4& toWorld = Mat4::Identity());
    void UpdateSource(NavSourceId id, std::span<const Vec3> vertices, std::span<const int> indices,
                      const Mat4& toWorld = Mat4::Identity());
    void RemoveSource(NavSourceId id);
    bool HasSource(NavSourceId id) const;
    int SourceCount() const;

    /// Brings the surface up to date with the sources.
    NavRebuildStats Rebuild(NavRebuildMode mode = NavRebuildMode::Incremental);
    /// Tiles marked by source changes since the last rebuild.
    int PendingTileCount() const;
    /// The same tiles, sorted; for tests.
    std::vector<NavTileCoord> PendingTiles() const;
    /// Whether an update compares the source's new input with its last and sorts
    /// only the triangles between the common head and tail into tiles again (the
    /// default), or sorts all of them. Both mark the same tiles; for tests.
    void SetCompareInputs(bool on);
    /// Counts every rebuild that replaced, added or removed a tile; agents use it to notice new ground.
    uint64_t SurfaceVersion() const;
    /// Tiles replaced, added or removed by the last rebuild.
    const std::vector<NavTileCoord>& LastChangedTiles() const;

    /// Tiles present in the surface, and the walkable area of their polygons (world units²).
    int TileCount() const;
    float WalkableArea() const;
    /// Polygons of the surface as triangles of world points (three per triangle),
    /// sorted so that two equal surfaces give equal lists; for tests and debug drawing.
    std::vector<Vec3> WalkableTriangles() const;
    /// A hash of every tile's data as built, with its place; equal for two surfaces
    /// whose tiles are equal byte for byte. For tests.
    uint64_t TileDataFingerprint() const;
    /// Edges of the surface's polygons as pairs of world points; for debug drawing.
    /// Edges on the surface's border (walls, drops) come first, then the inner ones.
    std::vector<Vec3> WalkableEdges(int* borderEdges = nullptr) const;

    /// Nearest point of the surface within halfExtents of p (a box); false when none.
    bool FindNearestPoint(Vec3 p, Vec3 halfExtents, Vec3& nearest) const;
    /// Path between two points, each placed on the nearest surface within
    /// halfExtents. A target that can't be reached gives a Partial path that ends
    /// at the nearest reachable point; no surface near `from` gives Invalid.
    /// Returns whether a path (complete or partial) was found.
    /// With avoidZones the path keeps out of those zones' polygons (it is Partial
    /// when only a way through them would reach `to`).
    bool CalculatePath(Vec3 from, Vec3 to, NavPath& path, NavZoneMask avoidZones = 0) const;

    /// Marks no-go zone z (0 <= z < NavMaxZones): every polygon that reaches into the
    /// disc of `radius` around `centre` (measured across the ground), now and after
    /// every rebuild, until ClearZone. Paths asked to avoid the zone keep out of them;
    /// nothing else changes. Out-of-range zones are ignored.
    void SetZone(int z, Vec3 centre, float radius);
    void ClearZone(int z);
    /// Zones set now, as a mask.
    NavZoneMask Zones() const;
    /// Path searches run so far (CalculatePath calls that got as far as searching).
    uint64_t PathSearches() const;
    /// Box in which a start or target point looks for the surface.
    Vec3 QueryHalfExtents() const;

    /// The connected walkable area (polygons joined by shared edges) holding the
    /// surface point nearest p (within QueryHalfExtents), numbered from 0; -1 when
    /// there is none. Areas are found once per surface version, when first asked.
    int AreaAt(Vec3 p) const;
    /// False when no path from `from` can end within `within` of `to`: no polygon
    /// of from's area comes that close. Much cheaper than the path search, which
    /// explores the whole area before it gives up on a target it cannot reach.
    bool MayEndNear(Vec3 from, Vec3 to, float within) const;

    /// Tile that holds a world point.
    NavTileCoord TileAt(Vec3 p) const;

    struct Impl;
    /// For NavCrowd and the tests of this folder; the type is private to engine/nav.
    Impl& Internals() { return *impl; }
    const Impl& Internals() const { return *impl; }

private:
    NavBuildSettings settings;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
