/*
 * Turns the mesh filters under a list of scene objects into a walkable surface and moves agents
 * over it. BuildNavMesh compares the filters it finds with the records of its last run, passes
 * only the differences to the NavWorld and then rebuilds. StepAgents runs from LateUpdate in three
 * stages: object state goes into the crowd, the crowd advances, and positions and rotations come
 * back to the transforms. World and crowd are made together on first need, by Awake, attach or
 * BuildNavMesh. Agents without a surface wait in a list shared by all surfaces, which Awake draws
 * from and OnDestroy refills.
 */
#include "engine/nav/NavSurface.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavAgent.h"

#include <algorithm>
#include <cstring>

BURROW_REGISTER_AS(engine::NavSurface, "NavSurface") {
    using engine::NavSurface;
    type.Field("Sources", &NavSurface::Sources);
    type.Field("IncludeChildren", &NavSurface::IncludeChildren);
    type.Field("CellSize", &NavSurface::CellSize, {0.001, 10});
    type.Field("CellHeight", &NavSurface::CellHeight, {0.001, 10});
    // The range bounds this field alone. The limit that ties it to others, less than half a tile
    // (0.48 units for 24 voxels of 0.04), is left to the settings check when BuildNavMesh applies
    // them.
    type.Field("AgentRadius", &NavSurface::AgentRadius, {0, 100});
    type.Field("AgentHeight", &NavSurface::AgentHeight, {0.001, 100});
    type.Field("AgentMaxClimb", &NavSurface::AgentMaxClimb, {0, 100});
    type.Field("AgentMaxSlope", &NavSurface::AgentMaxSlope, {0, 89});
    type.Field("TileSize", &NavSurface::TileSize, {8, 256});
    type.Field("PlacementRadius", &NavSurface::PlacementRadius, {0.001, 100});
    type.Field("EdgeMaxVoxels", &NavSurface::EdgeMaxVoxels, {0, 1000});
    type.Enum("FloorFacing", &NavSurface::FloorFacing,
              {{"Either", engine::NavFloorFacing::Either},
               {"CounterClockwise", engine::NavFloorFacing::CounterClockwise},
               {"Clockwise", engine::NavFloorFacing::Clockwise}});
    type.Enum("RebuildMode", &NavSurface::RebuildMode,
              {{"Full", engine::NavRebuildMode::Full}, {"Incremental", engine::NavRebuildMode::Incremental}});
    type.Field("MaxAgents", &NavSurface::MaxAgents, {1, 4096});
    type.Command("BuildNavMesh", &NavSurface::BuildNavMesh);
}

namespace engine {

namespace {

// The surface that woke last; it is not owned here.
NavSurface* current = nullptr;

// Agents that woke before any surface did; the next surface to wake takes them.
std::vector<NavAgent*>& pendingAgents() {
    static std::vector<NavAgent*> list;
    return list;
}

// Compares bytes, so the slightest change counts as a move. 0 and -0 differ too, which costs no
// more than an unneeded source update.
bool sameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// Covers just the fields BuildSettings fills in; the rest hold their defaults on both sides. A
// field added there must be compared here too, or editing it alone never reaches the world.
bool sameSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
    return a.CellSize == b.CellSize && a.CellHeight == b.CellHeight && a.AgentRadius == b.AgentRadius &&
           a.AgentHeight == b.AgentHeight && a.AgentMaxClimb == b.AgentMaxClimb && a.AgentMaxSlope == b.AgentMaxSlope &&
           a.TileSize == b.TileSize && a.PlacementRadius == b.PlacementRadius && a.FloorFacing == b.FloorFacing &&
           a.EdgeMaxLength == b.EdgeMaxLength;
}

}  // namespace

void navPending(NavAgent* agent, bool add) {
    auto& list = pendingAgents();
    // Erasing first, even when adding, keeps an agent from being listed twice.
    list.erase(std::remove(list.begin(), list.end(), agent), list.end());
    if (add) list.push_back(agent);
}

NavSurface::NavSurface() = default;
// Copies the authored fields but not rt, so the copy starts without world, agents or source
// records and makes its own. A new authored field has to be added to this list.
NavSurface::NavSurface(const NavSurface& o)
    : Component(o),
      Sources(o.Sources),
      IncludeChildren(o.IncludeChildren),
      CellSize(o.CellSize),
      CellHeight(o.CellHeight),
      AgentRadius(o.AgentRadius),
      AgentHeight(o.AgentHeight),
      AgentMaxClimb(o.AgentMaxClimb),
      AgentMaxSlope(o.AgentMaxSlope),
      TileSize(o.TileSize),
      PlacementRadius(o.PlacementRadius),
      EdgeMaxVoxels(o.EdgeMaxVoxels),
      FloorFacing(o.FloorFacing),
      RebuildMode(o.RebuildMode),
      MaxAgents(o.MaxAgents) {}

NavSurface::~NavSurface() {
    // Normally OnDestroy has run; a surface dropped without it still lets go of its agents.
    for (NavAgent* a : rt.Agents) a->rt.Surface = nullptr;
    if (current == this) current = nullptr;
}

NavSurface* NavSurface::Current() { return current && current->IsAlive() ? current : nullptr; }

NavBuildSettings NavSurface::BuildSettings() const {
    NavBuildSettings s;
    s.CellSize = CellSize;
    s.CellHeight = CellHeight;
    s.AgentRadius = AgentRadius;
    s.AgentHeight = AgentHeight;
    s.AgentMaxClimb = AgentMaxClimb;
    s.AgentMaxSlope = AgentMaxSlope;
    s.TileSize = TileSize;
    s.PlacementRadius = PlacementRadius;
    // The field counts voxels, the setting world units: 12 voxels of 0.04 give 0.48. Zero stays
    // zero, meaning no limit.
    s.EdgeMaxLength = EdgeMaxVoxels * CellSize;
    s.FloorFacing = FloorFacing;
    return s;
}

NavCrowdSettings NavSurface::CrowdSettings() const {
    NavCrowdSettings cs;
    cs.MaxAgents = std::clamp(MaxAgents, 1, 4096);
    // Four agent radii, but at least 0.25: a radius of 0.05 gives 0.25, one of 0.1 gives 0.4.
    cs.MaxAgentRadius = std::max(0.25f, AgentRadius * 4);
    return cs;
}

void NavSurface::ensureWorld() {
    if (rt.World) return;
    rt.World = std::make_unique<NavWorld>(BuildSettings());
    // MaxAgents and the radius limit are read at this point; BuildNavMesh later hands on build
    // settings only.
    rt.Crowd = std::make_unique<NavCrowd>(*rt.World, CrowdSettings());
}

void NavSurface::Awake() {
    ensureWorld();
    current = this;
    // Agents that woke first: take those that name this surface or none.
    std::vector<NavAgent*> waiting = pendingAgents();
    // Walks a copy because attach takes the agent off the pending list, which would invalidate
    // iterators into it. Agents naming another surface stay pending.
    for (NavAgent* a : waiting)
        if (a->IsAlive() && (!a->Surface || a->Surface.Get() == this)) attach(a);
}

void NavSurface::OnDestroy() {
    for (NavAgent* a : rt.Agents) {
        // Cleared by hand rather than through detach, which would erase from the list being
        // walked.
        a->rt.Surface = nullptr;
        a->rt.Id = {};
        navPending(a, true);
    }
    rt.Agents.clear();
    if (current == this) current = nullptr;
}

void NavSurface::attach(NavAgent* agent) {
    ensureWorld();
    navPending(agent, false);
    if (agent->rt.Surface == this) return;
    // The Id belongs to the old surface's crowd, so the agent has to leave it before a new Id
    // replaces it.
    if (agent->rt.Surface) agent->rt.Surface->detach(agent);
    agent->rt.Surface = this;
    // Kept as the baseline syncAgent compares with, so parameters are sent again only after a
    // change.
    agent->rt.Pushed = agent->Params();
    Vec3 at = agent->transform() ? agent->transform()->Position() : Vec3{};
    agent->rt.Id = rt.Crowd->AddAgent(at, agent->rt.Pushed, agent->IsActiveAndEnabled());
    agent->rt.HasWritten = false;
    rt.Agents.push_back(agent);
}

void NavSurface::detach(NavAgent* agent) {
    auto it = std::find(rt.Agents.begin(), rt.Agents.end(), agent);
    if (it == rt.Agents.end()) return;
    rt.Crowd->RemoveAgent(agent->rt.Id);
    agent->rt.Surface = nullptr;
    agent->rt.Id = {};
    rt.Agents.erase(it);
}

void NavSurface::collect(GameObject* o, std::vector<MeshFilter*>& out) const {
    // An inactive object hides its whole subtree, even children that are active themselves.
    if (!o || !o->IsAlive() || !o->ActiveInHierarchy()) return;
    if (auto* f = o->GetComponent<MeshFilter>()) out.push_back(f);
    if (!IncludeChildren) return;
    for (const auto& child : o->Children()) collect(child.get(), out);
}

void NavSurface::BuildNavMesh() {
    ensureWorld();
    NavWorld& world = *rt.World;
    NavBuildSettings wanted = BuildSettings();
    if (!sameSettings(wanted, world.Settings())) {
        // Rejected settings are logged once (naming the field); the surface keeps its old ones.
        if (!(rt.Rejected && sameSettings(wanted, rt.LastRejected))) {
            rt.Rejected = !world.SetSettings(wanted);
            if (rt.Rejected) rt.LastRejected = wanted;
        }
    }

    rt.Scratch.clear();
    for (const Ref<GameObject>& src : Sources) collect(src.Get(), rt.Scratch);
    for (SourceState& s : rt.Sources) s.Seen = false;

    for (MeshFilter* f : rt.Scratch) {
        // A new filter may sit at the address of a destroyed one. Matching the lifetime token as
        // well keeps it from inheriting the old record's Id and version.
        auto it = std::find_if(rt.Sources.begin(), rt.Sources.end(),
                               [&](const SourceState& s) { return s.Filter == f && s.Life == f->LifetimeToken(); });
        if (it != rt.Sources.end() && it->Seen) continue;  // listed twice
        const Mat4 m = f->transform()->LocalToWorldMatrix();
        const uint64_t version = f->Version();
        const Mesh* mesh = f->SharedMesh().get();
        // A filter without a mesh is still entered, with empty spans. It thus keeps its Id, while
        // skipping it would leave it unseen and have its source removed.
        std::span<const Vec3> verts = mesh ? std::span<const Vec3>(mesh->Vertices()) : std::span<const Vec3>();
        std::span<const int> tris = mesh ? std::span<const int>(mesh->Triangles()) : std::span<const int>();
        if (it == rt.Sources.end()) {
            SourceState s;
            s.Filter = f;
            s.Life = f->LifetimeToken();
            s.Id = world.AddSource(verts, tris, m);
            s.Version = version;
            s.Matrix = m;
            s.Seen = true;
            rt.Sources.push_back(std::move(s));
            continue;
        }
        if (it->Version != version || !sameMatrix(it->Matrix, m)) {
            world.UpdateSource(it->Id, verts, tris, m);
            it->Version = version;
            it->Matrix = m;
        }
        it->Seen = true;
    }
    // Drops sources not met in this pass: destroyed, inactive or no longer listed. The stored
    // filter pointer may dangle by now, so only the Id is used. This runs before Rebuild so that
    // the removed triangles are gone from its result.
    for (auto it = rt.Sources.begin(); it != rt.Sources.end();) {
        if (!it->Seen) {
            world.RemoveSource(it->Id);
            it = rt.Sources.erase(it);
        } else {
            ++it;
        }
    }
    rt.LastStats = world.Rebuild(RebuildMode);
    rt.TotalTilesBuilt += uint64_t(rt.LastStats.TilesBuilt);
}

void NavSurface::syncAgent(NavAgent* a) {
    NavCrowd& crowd = *rt.Crowd;
    const NavAgentId id = a->rt.Id;
    const bool on = a->IsActiveAndEnabled();
    Transform* t = a->transform();
    if (!on) {
        // Off: the agent stays where its object is, so switching on starts from there.
        if (crowd.Enabled(id)) crowd.SetEnabled(id, false);
        if (t) crowd.Warp(id, t->Position());
        a->rt.HasWritten = false;
        return;
    }
    NavAgentParams p = a->Params();
    const NavAgentParams& q = a->rt.Pushed;
    if (p.Radius != q.Radius || p.Height != q.Height || p.Speed != q.Speed || p.Acceleration != q.Acceleration ||
        p.AngularSpeed != q.AngularSpeed || p.StoppingDistance != q.StoppingDistance || p.Avoidance != q.Avoidance ||
        p.AvoidZones != q.AvoidZones) {
        crowd.SetParams(id, p);
        a->rt.Pushed = p;
    }
    if (!crowd.Enabled(id)) {
        // Warps before enabling, so the agent resumes from where its object stands now.
        if (t) crowd.Warp(id, t->Position());
        crowd.SetEnabled(id, true);
        a->rt.HasWritten = false;
    } else if (t && a->UpdatePosition && a->rt.HasWritten && Vec3::Distance(t->Position(), a->rt.Written) > 1e-4f) {
        // Someone moved the object: the agent follows.
        crowd.Warp(id, t->Position());
    }
}

void NavSurface::StepAgents(float dt) {
    if (!rt.Crowd) return;
    for (size_t i = 0; i < rt.Agents.size();) {
        NavAgent* a = rt.Agents[i];
        if (!a->IsAlive()) {
            // Destroyed this frame: its OnDestroy comes later, its agent goes now.
            rt.Crowd->RemoveAgent(a->rt.Id);
            a->rt.Surface = nullptr;
            a->rt.Id = {};
            // The next agent slides into slot i, so the index stays put.
            rt.Agents.erase(rt.Agents.begin() + long(i));
            continue;
        }
        syncAgent(a);
        ++i;
    }
    rt.Crowd->Update(dt);
    for (NavAgent* a : rt.Agents) {
        const NavAgentId id = a->rt.Id;
        Transform* t = a->transform();
        // An agent off the surface leaves its object untouched.
        if (!t || !rt.Crowd->OnSurface(id)) continue;
        if (a->UpdatePosition) {
            Vec3 p = rt.Crowd->Position(id);
            t->SetPosition(p);
            // Read back instead of copying p, since the transform may return a slightly rounded
            // value, and syncAgent compares with what the transform reports.
            a->rt.Written = t->Position();
            a->rt.HasWritten = true;
        }
        // The limit is on squared speed, so it equals 0.0001 units per second. Slower agents keep
        // their facing, as a near-zero velocity gives no dependable direction.
        if (a->UpdateRotation && rt.Crowd->Velocity(id).SqrLength() > 1e-8f) t->SetRotation(rt.Crowd->Rotation(id));
    }
}

void NavSurface::Start() { BuildNavMesh(); }

void NavSurface::OnDrawOverlay(Overlay& overlay) {
    if (!rt.World) return;
    int borders = 0;
    std::vector<Vec3> edges = rt.World->WalkableEdges(&borders);
    const Vec3 lift{0, 0.01f, 0};  // just above the floor it outlines
    for (size_t i = 0; i + 1 < edges.size(); i += 2) {
        // Two points make a segment, and the first segments are the borders: with 3 borders,
        // points 0 to 5 draw solid and the rest faint.
        overlay.CurrentColor = int(i / 2) < borders ? Color(0.2f, 0.9f, 0.3f, 1) : Color(0.2f, 0.9f, 0.3f, 0.25f);
        overlay.DrawLine(edges[i] + lift, edges[i + 1] + lift);
    }
}

void NavSurface::LateUpdate() { StepAgents(Time::DeltaTime()); }

}  // namespace engine
