#pragma once
/// @file The level's navigation surface as a component: built from the meshes
/// of its source objects (their mesh holders, in world space through their
/// transforms), rebuilt on request, and the home of the level's agents.
///
/// BuildNavMesh() is a complete rebuild as far as its result goes. In the
/// default Incremental mode it is carried out by re-reading only the sources
/// whose mesh or placement changed and rebuilding only the tiles whose
/// triangles changed; Full rebuilds every tile. Both give the same surface.
///
/// The agents (NavAgent) step in this component's late frame step, after the
/// frame steps in which the surface is rebuilt and destinations are given, so
/// ground dug this frame is walkable for them in this frame's step.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavWorld.h"

#include <memory>
#include <vector>

namespace engine {

class NavAgent;
class MeshFilter;

class NavSurface : public Component {
    BURROW_COMPONENT(NavSurface)
public:
    NavSurface();
    NavSurface(const NavSurface& other);
    ~NavSurface() override;

    /// The surface agents use when they name none: the one woken last and still alive.
    static NavSurface* Current();

    // Authored fields; the limits are checked when the content loads and again
    // when the surface is built (see NavBuildSettings).
    std::vector<Ref<GameObject>> Sources;  ///< objects whose mesh holders give the floors and walls
    bool IncludeChildren = false;          ///< also the mesh holders of the sources' children
    float CellSize = NavBuildSettings{}.CellSize;
    float CellHeight = NavBuildSettings{}.CellHeight;
    float AgentRadius = NavBuildSettings{}.AgentRadius;
    float AgentHeight = NavBuildSettings{}.AgentHeight;
    float AgentMaxClimb = NavBuildSettings{}.AgentMaxClimb;
    float AgentMaxSlope = NavBuildSettings{}.AgentMaxSlope;
    int TileSize = NavBuildSettings{}.TileSize;
    float PlacementRadius = NavBuildSettings{}.PlacementRadius;
    /// Longest polygon edge along a wall, in voxels (CellSize), so that coarser
    /// voxels do not cut walls into ever more pieces; 0: no limit.
    float EdgeMaxVoxels = NavBuildSettings{}.EdgeMaxLength / NavBuildSettings{}.CellSize;
    NavFloorFacing FloorFacing = NavFloorFacing::Either;
    NavRebuildMode RebuildMode = NavRebuildMode::Incremental;
    int MaxAgents = 256;

    /// Brings the surface up to date with its sources (editor command too).
    void BuildNavMesh();
    /// What the last BuildNavMesh did.
    const NavRebuildStats& LastRebuild() const { return rt.LastStats; }
    /// Tiles built by every BuildNavMesh so far; a frame that raised it rebuilt tiles.
    uint64_t TotalTilesBuilt() const { return rt.TotalTilesBuilt; }
    /// The settings the authored fields describe.
    NavBuildSettings BuildSettings() const;
    /// The crowd's limits the authored fields describe.
    NavCrowdSettings CrowdSettings() const;

    /// The surface and crowd underneath; null before the component wakes.
    NavWorld* World() { return rt.World.get(); }
    NavCrowd* Crowd() { return rt.Crowd.get(); }
    int AgentCount() const { return int(rt.Agents.size()); }

    /// Steps the agents by dt seconds (the late frame step calls it with the frame's game time).
    void StepAgents(float dt);

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    /// The surface's borders in green, its inner polygon edges faint.
    void OnDrawOverlay(Overlay& overlay) override;

private:
    friend class NavAgent;
    void attach(NavAgent* agent);
    void detach(NavAgent* agent);
    void ensureWorld();
    void syncAgent(NavAgent* agent);
    void collect(GameObject* o, std::vector<MeshFilter*>& out) const;

    struct SourceState {
        MeshFilter* Filter = nullptr;
        std::shared_ptr<Lifetime> Life;  // the filter's, to notice its destruction
        NavSourceId Id;
        uint64_t Version = 0;
        Mat4 Matrix;
        bool Seen = false;
    };
    // Working state; a copy (a template instantiated) starts without any.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) {}
        Runtime& operator=(const Runtime&) { return *this; }
        std::unique_ptr<NavWorld> World;
        std::unique_ptr<NavCrowd> Crowd;
        std::vector<SourceState> Sources;
        std::vector<NavAgent*> Agents;
        std::vector<MeshFilter*> Scratch;
        NavRebuildStats LastStats;
        uint64_t TotalTilesBuilt = 0;
        NavBuildSettings LastRejected;
        bool Rejected = false;
    } rt;
};

}  // namespace engine
