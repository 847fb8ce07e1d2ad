#include "engine/nav/NavCrowd.h"

#include "engine/core/Log.h"
#include "engine/nav/NavCrowdStep.h"
#include "engine/nav/NavWorldImpl.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Closer than this share of its radius to the end of its path an agent has arrived, whatever its stopping distance.
constexpr float ArriveShare = 0.1f;
constexpr float StuckSeconds = 0.5f;
// Avoidance sampling is most of an agent's cost: each walking agent samples on
// every third frame (a third of the crowd in each) and keeps the velocity it
// chose over the frames between, only slowing down with its wish.
constexpr uint32_t AvoidEvery = 3;
// The corridor's shortcut test (a raycast ahead) runs every fourth frame per agent,
// and in the frame after a new path or after new ground under its path.
constexpr uint32_t ShortcutEvery = 4;
// Lookups kept per surface version before the lists start again.
constexpr size_t MaxCachedGoals = 64;

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

float yawToward(float current, Vec3 dir, float maxStep) {
    float want = std::atan2(dir.x, dir.z) * 180.f / 3.14159265f;
    float delta = std::fmod(want - current + 540.f, 360.f) - 180.f;
    if (std::fabs(delta) <= maxStep) return want;
    return current + (delta > 0 ? maxStep : -maxStep);
}

}  // namespace

struct NavCrowd::Impl {
    struct Agent {
        uint32_t Generation = 0;
        bool Used = false;
        bool Enabled = true;
        NavAgentParams Params;
        Vec3 Position;
        float Yaw = 0;
        int CrowdIndex = -1;  // slot in the crowd step while switched on

        // Where the agent's destination stands. It changes only through the
        // transitions below, one per event.
        enum class Progress : uint8_t {
            None,     // no destination
            Kept,     // set while switched off: handed over once switched on
            Pending,  // to be handed to the crowd step at the next update
            Walking,  // handed over: the crowd step follows it
            Arrived,  // stopped at the end of its path (see ShortPath)
        };
        // What the crowd step was given. The destination lies in another connected
        // area, so no path reaches it: the agent heads for the point of its own area
        // nearest to it (the stand-in), which the crowd step reaches with a path search
        // toward a reachable goal. Aimed at the destination itself, every replan and
        // retry would search the agent's whole area before giving up. The real
        // destination is asked for again once a rebuild joins the two areas.
        enum class Aiming : uint8_t {
            Destination,
            StandIn,
            StaleStandIn,  // new ground gave the agent's area a point nearer the destination
        };
        Progress Course = Progress::None;
        Aiming Aim = Aiming::Destination;
        bool ShortPath = false;  // the last path it stopped at fell short of the destination
        bool RetryOnNewGround = false;  // in line for a search again, a few agents a frame
        bool DestinationOff = false;  // the destination was off the surface: the path ends at the nearest ground
        bool FreshPath = false;  // a path was requested since its last shortcut test
        bool Avoided = false;    // sampled avoidance since its path was last requested
        float StandInGap = 0;    // from the stand-in to the destination

        bool HasDestination() const { return Course != Progress::None; }
        bool Holding() const { return Aim != Aiming::Destination; }

        // The transitions.
        /// A new destination; handed over at once when it can be (see Handed).
        void Set() {
            Course = Enabled ? Progress::Pending : Progress::Kept;
            Aim = Aiming::Destination;
            ShortPath = false;
            RetryOnNewGround = false;
        }
        /// Stopped or switched off: out of the line for a retry too, or the retry
        /// would walk it to the destination it forgot.
        void Forget() {
            Course = Progress::None;
            Aim = Aiming::Destination;
            RetryOnNewGround = false;
        }
        /// Switched on again, or moved to a new crowd: the destination goes to the crowd step anew.
        void HandOverAgain() {
            if (HasDestination()) Course = Progress::Pending;
        }
        /// Put back on the surface: a destination not yet reached goes to the crowd step anew.
        void Placed() {
            if (Course == Progress::Walking) Course = Progress::Pending;
        }
        /// What the crowd step was given by a request (even one it then refused).
        void Aimed(bool standIn) { Aim = standIn ? Aiming::StandIn : Aiming::Destination; }
        /// The crowd step took the request of a pending destination.
        void Handed() {
            Course = Progress::Walking;
            ShortPath = false;
        }
        /// The crowd step took a retry on new ground; a destination still pending stays so.
        void Retried() {
            if (Course == Progress::Arrived) Course = Progress::Walking;
            ShortPath = false;
        }
        /// At the end of its path; a destination pending meanwhile (the areas joined) stays so.
        void Arrive(bool shortOfDestination) {
            if (Course == Progress::Walking) Course = Progress::Arrived;
            ShortPath = shortOfDestination;
        }
        /// The crowd step gave up on the path: ask again.
        void SearchFailed() { Course = Progress::Pending; }
        /// A rebuild joined the stand-in's area to the destination's: the real destination, now.
        void AreasJoined() {
            Aim = Aiming::Destination;
            RetryOnNewGround = false;
            Course = Progress::Pending;
        }
        void BetterStandIn() { Aim = Aiming::StaleStandIn; }
        unsigned char StateBefore = 0;  // the step's target state and replan clock before its update
        float ReplanTimeBefore = 0;
        Vec3 Destination;
        float BestRemaining = 0;  // closest the agent got to the end of its path, and how long ago
        float StuckTime = 0;
    };

    std::unique_ptr<navdetail::CrowdStep> Crowd;
    std::vector<Agent> Agents;
    std::vector<uint32_t> Free;
    uint64_t SeenVersion = 0;
    uint64_t MeshGeneration = 0;  // of the world's navigation mesh the crowd was made on
    size_t RetryCursor = 0;
    float MaxRadius = 0.25f;
    int Refused = 0;  // agents the full crowd had no room for since the last report
    uint32_t Frame = 0;
    uint64_t Searches = 0;  // path searches started: requests, and the step's replans of agents with a path
    uint64_t SearchesReported = 0;

    // Per surface version: where destinations land on the surface, and the stand-ins
    // of areas for them; many agents share a destination.
    struct Target {
        Vec3 Destination;
        dtPolyRef Ref = 0;
        float Point[3] = {};
        bool Off = false;
        int Area = -1;
    };
    struct StandIn {
        Vec3 Destination;
        int Area = -1;
        dtPolyRef Ref = 0;
        float Point[3] = {};
        float Gap = 0;
    };
    std::vector<Target> Targets;
    std::vector<StandIn> StandIns;
    uint64_t GoalsVersion = ~0ull, GoalsGeneration = ~0ull;

    void ForgetStaleGoals(const NavWorld::Impl& wi) {
        if (GoalsVersion == wi.Version && GoalsGeneration == wi.MeshGeneration) return;
        GoalsVersion = wi.Version;
        GoalsGeneration = wi.MeshGeneration;
        Targets.clear();
        StandIns.clear();
    }
    const Target& TargetOf(NavWorld& world, Vec3 dest);
    const StandIn& StandInOf(NavWorld& world, int area, Vec3 dest);
    /// Connected area the agent stands in; -1 when unknown.
    int AreaOfAgent(NavWorld& world, const dtCrowdAgent& ag) const;
    bool Request(NavWorld& world, Agent& a);

    const dtCrowdAgent* Crowded(const Agent& a) const {
        return a.CrowdIndex >= 0 ? Crowd->Agent(a.CrowdIndex) : nullptr;
    }
};

const NavCrowd::Impl::Target& NavCrowd::Impl::TargetOf(NavWorld& world, Vec3 dest) {
    NavWorld::Impl& wi = world.Internals();
    ForgetStaleGoals(wi);
    for (const Target& t : Targets)
        if (t.Destination == dest) return t;
    if (Targets.size() >= MaxCachedGoals) Targets.clear();
    Target& t = Targets.emplace_back();
    t.Destination = dest;
    const float ext[3] = {world.Settings().PlacementRadius, world.Settings().PlacementHeight,
                          world.Settings().PlacementRadius};
    t.Ref = wi.Nearest(dest, ext, t.Point);
    if (!t.Ref) {
        float wide[3];
        wi.WideExtents(dest, wide);
        t.Ref = wi.Nearest(dest, wide, t.Point);
        t.Off = true;
    }
    t.Area = wi.AreaOf(t.Ref);
    return t;
}

const NavCrowd::Impl::StandIn& NavCrowd::Impl::StandInOf(NavWorld& world, int area, Vec3 dest) {
    NavWorld::Impl& wi = world.Internals();
    ForgetStaleGoals(wi);
    for (const StandIn& s : StandIns)
        if (s.Area == area && s.Destination == dest) return s;
    if (StandIns.size() >= MaxCachedGoals) StandIns.clear();
    StandIn& s = StandIns.emplace_back();
    s.Destination = dest;
    s.Area = area;
    const float p[3] = {dest.x, dest.y, dest.z};
    s.Ref = wi.NearestInArea(area, p, s.Point);
    s.Gap = s.Ref ? dtVdist(s.Point, p) : INFINITY;
    return s;
}

int NavCrowd::Impl::AreaOfAgent(NavWorld& world, const dtCrowdAgent& ag) const {
    NavWorld::Impl& wi = world.Internals();
    dtPolyRef here = ag.corridor.getFirstPoly();
    // Before the step's update the first polygon may sit on a tile that was just replaced.
    if (!here || !wi.Mesh->isValidPolyRef(here)) {
        const float ext[3] = {world.Settings().PlacementRadius, world.Settings().PlacementHeight,
                              world.Settings().PlacementRadius};
        float pt[3];
        here = wi.Nearest(toVec(ag.npos), ext, pt);
    }
    return wi.AreaOf(here);
}

namespace {

dtCrowdAgentParams toDetour(const NavAgentParams& p, float maxRadius) {
    dtCrowdAgentParams d{};
    d.radius = std::clamp(p.Radius, 0.001f, maxRadius);
    d.height = std::max(p.Height, 0.001f);
    d.maxAcceleration = std::max(p.Acceleration, 0.f);
    d.maxSpeed = std::max(p.Speed, 0.f);
    // Neighbours and walls within four radii (two bodies' widths between them) are
    // enough to steer and keep apart by; looking twice as far made the neighbour
    // search, the wall lists and the avoidance sampling the bulk of a crowd's frame.
    d.collisionQueryRange = d.radius * 4.f;
    d.pathOptimizationRange = d.radius * 30.f;
    d.separationWeight = 2.f;
    d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (p.Avoidance != NavAvoidance::None) d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    switch (p.Avoidance) {
        case NavAvoidance::None:
        case NavAvoidance::Low:
            d.obstacleAvoidanceType = 0;
            break;
        case NavAvoidance::Medium:
            d.obstacleAvoidanceType = 1;
            break;
        case NavAvoidance::High:
            d.obstacleAvoidanceType = 3;
            break;
    }
    // Filter m keeps out of the zones of mask m (set up in makeCrowd).
    d.queryFilterType = (unsigned char)(p.AvoidZones & ((1u << NavMaxZones) - 1));
    return d;
}

bool sane(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Index of the first polygon of path whose tile was replaced since the path was
// made, or -1. Polygons of one tile share the reference bits above the polygon
// index, so a run of them is checked once.
int firstStalePolygon(const dtNavMesh& mesh, int polyBits, const dtPolyRef* path, int count) {
    dtPolyRef lastTile = 0;
    for (int i = 0; i < count; ++i) {
        const dtPolyRef tile = path[i] >> polyBits;
        if (i > 0 && tile == lastTile) continue;
        if (!mesh.isValidPolyRef(path[i])) return i;
        lastTile = tile;
    }
    return -1;
}

}  // namespace

NavCrowd::NavCrowd(NavWorld& w, const NavCrowdSettings& s) : world(w), settings(s), impl(std::make_unique<Impl>()) {
    settings.MaxAgents = std::clamp(settings.MaxAgents, 1, 4096);
    if (!(settings.MaxAgentRadius > 0.f) || !std::isfinite(settings.MaxAgentRadius)) settings.MaxAgentRadius = 0.25f;
    settings.ReplanBudget = std::max(1, settings.ReplanBudget);
    impl->MaxRadius = settings.MaxAgentRadius;
    makeCrowd();
    impl->SeenVersion = world.SurfaceVersion();
}

void NavCrowd::makeCrowd() const {
    NavWorld::Impl& wi = world.Internals();
    impl->MeshGeneration = wi.MeshGeneration;
    impl->Crowd = std::make_unique<navdetail::CrowdStep>();
    if (!wi.Mesh || !impl->Crowd->Init(settings.MaxAgents, settings.MaxAgentRadius, wi.Mesh)) {
        Log::Error("Navigation: the crowd could not be set up");
        impl->Crowd.reset();
        return;
    }
    for (unsigned m = 0; m < (1u << NavMaxZones); ++m) {
        impl->Crowd->EditableFilter(int(m))->setIncludeFlags(navdetail::WalkableFlag);
        impl->Crowd->EditableFilter(int(m))->setExcludeFlags(navdetail::ZoneFlags(m));
    }
    // Avoidance presets from coarse to fine sampling; None switches avoidance off instead.
    const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        dtObstacleAvoidanceParams p = *impl->Crowd->AvoidanceParams(0);
        p.velBias = 0.5f;
        p.adaptiveDivs = divs[i];
        p.adaptiveRings = rings[i];
        p.adaptiveDepth = depth[i];
        impl->Crowd->SetAvoidanceParams(i, p);
    }
}

void NavCrowd::follow() const {
    if (impl->MeshGeneration == world.Internals().MeshGeneration) return;
    // The world made a new navigation mesh (new settings): the crowd points into
    // the old one. Keep each agent's place and wish, and start a crowd on the new mesh.
    for (Impl::Agent& a : impl->Agents)
        if (a.Used && a.CrowdIndex >= 0 && impl->Crowd) a.Position = toVec(impl->Crowd->Agent(a.CrowdIndex)->npos);
    impl->Crowd.reset();
    makeCrowd();
    for (Impl::Agent& a : impl->Agents) {
        a.CrowdIndex = -1;
        if (!a.Used || !a.Enabled || !impl->Crowd) continue;
        const float pos[3] = {a.Position.x, a.Position.y, a.Position.z};
        dtCrowdAgentParams p = toDetour(a.Params, impl->MaxRadius);
        a.CrowdIndex = impl->Crowd->AddAgent(pos, p);
        a.HandOverAgain();
    }
}

bool NavCrowd::live(NavAgentId id) const {
    follow();
    return Contains(id);
}

NavCrowd::~NavCrowd() {
    reportRefused();
}

NavAgentId NavCrowd::AddAgent(Vec3 position, const NavAgentParams& params, bool enabled) {
    follow();
    uint32_t index;
    if (!impl->Free.empty()) {
        index = impl->Free.back();
        impl->Free.pop_back();
    } else {
        index = uint32_t(impl->Agents.size());
        impl->Agents.emplace_back();
    }
    Impl::Agent& a = impl->Agents[index];
    uint32_t gen = a.Generation + 1;
    a = Impl::Agent{};
    a.Generation = gen;
    a.Used = true;
    a.Params = params;
    a.Position = sane(position) ? position : Vec3{};
    a.Enabled = false;
    NavAgentId id{index, gen};
    SetEnabled(id, enabled);
    return id;
}

void NavCrowd::RemoveAgent(NavAgentId id) {
    if (!live(id)) return;
    Impl::Agent& a = impl->Agents[id.Index];
    if (a.CrowdIndex >= 0) impl->Crowd->RemoveAgent(a.CrowdIndex);
    a.CrowdIndex = -1;
    a.Used = false;
    impl->Free.push_back(id.Index);
}

bool NavCrowd::Contains(NavAgentId id) const {
    return id.Generation != 0 && id.Index < impl->Agents.size() && impl->Agents[id.Index].Used &&
           impl->Agents[id.Index].Generation == id.Generation;
}

int NavCrowd::AgentCount() const { return int(impl->Agents.size() - impl->Free.size()); }

void NavCrowd::SetEnabled(NavAgentId id, bool enabled) {
    if (!live(id) || !impl->Crowd) return;
    Impl::Agent& a = impl->Agents[id.Index];
    if (a.Enabled == enabled) return;
    a.Enabled = enabled;
    if (!enabled) {
        if (a.CrowdIndex >= 0) {
            a.Position = toVec(impl->Crowd->Agent(a.CrowdIndex)->npos);
            impl->Crowd->RemoveAgent(a.CrowdIndex);
        }
        a.CrowdIndex = -1;
        // A switched-off agent forgets its path, as the characters expect when they are switched on again.
        a.Forget();
        return;
    }
    Vec3 placed;
    if (world.FindNearestPoint(a.Position, world.QueryHalfExtents(), placed)) a.Position = placed;
    const float pos[3] = {a.Position.x, a.Position.y, a.Position.z};
    dtCrowdAgentParams p = toDetour(a.Params, impl->MaxRadius);
    a.CrowdIndex = impl->Crowd->AddAgent(pos, p);
    // Said once per frame with the count, at the next update: a crowd of
    // thousands would otherwise repeat the same line thousands of times.
    if (a.CrowdIndex < 0) ++impl->Refused;
    a.HandOverAgain();
}

bool NavCrowd::Enabled(NavAgentId id) const { return live(id) && impl->Agents[id.Index].Enabled; }

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    if (!live(id)) return;
    Impl::Agent& a = impl->Agents[id.Index];
    if (params.Radius > impl->MaxRadius)
        Log::Warning("Navigation: agent radius " + std::to_string(params.Radius) + " is above the crowd's " +
                     std::to_string(impl->MaxRadius) + "; the crowd uses " + std::to_string(impl->MaxRadius));
    a.Params = params;
    if (a.CrowdIndex >= 0) {
        dtCrowdAgentParams p = toDetour(params, impl->MaxRadius);
        impl->Crowd->SetAgentParams(a.CrowdIndex, p);
    }
}

NavAgentParams NavCrowd::Params(NavAgentId id) const {
    return live(id) ? impl->Agents[id.Index].Params : NavAgentParams{};
}

namespace {

}  // namespace

// Hands an agent's destination to the crowd (or its stand-in while no path can reach
// it); false when the agent or the destination has no surface.
bool NavCrowd::Impl::Request(NavWorld& world, Agent& a) {
    const dtCrowdAgent* ag = Crowd->Agent(a.CrowdIndex);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    const Target& t = TargetOf(world, a.Destination);
    a.DestinationOff = t.Off;
    a.Aimed(false);
    if (!t.Ref) return false;
    dtPolyRef ref = t.Ref;
    const float* pt = t.Point;
    const int area = t.Area >= 0 ? AreaOfAgent(world, *ag) : -1;
    if (area >= 0 && area != t.Area) {
        const StandIn& s = StandInOf(world, area, a.Destination);
        if (s.Ref) {
            ref = s.Ref;
            pt = s.Point;
            a.Aimed(true);
            a.StandInGap = s.Gap;
        }
    }
    if (!Crowd->RequestMoveTarget(a.CrowdIndex, ref, pt)) return false;
    a.Avoided = false;
    ++Searches;
    return true;
}

bool NavCrowd::SetDestination(NavAgentId id, Vec3 p) {
    if (!live(id) || !sane(p)) return false;
    Impl::Agent& a = impl->Agents[id.Index];
    a.Destination = p;
    a.Set();
    a.BestRemaining = INFINITY;
    a.StuckTime = 0;
    if (!a.Enabled || a.CrowdIndex < 0) return false;
    bool ok = impl->Request(world, a);
    if (ok) a.Handed();
    a.FreshPath = a.FreshPath || ok;
    return ok;
}

void NavCrowd::Stop(NavAgentId id) {
    if (!live(id)) return;
    Impl::Agent& a = impl->Agents[id.Index];
    a.Forget();
    if (a.CrowdIndex >= 0) impl->Crowd->ResetMoveTarget(a.CrowdIndex);
}

bool NavCrowd::HasDestination(NavAgentId id) const { return live(id) && impl->Agents[id.Index].HasDestination(); }
Vec3 NavCrowd::Destination(NavAgentId id) const { return live(id) ? impl->Agents[id.Index].Destination : Vec3{}; }

float NavCrowd::RemainingDistance(NavAgentId id) const {
    if (!live(id)) return 0;
    const Impl::Agent& a = impl->Agents[id.Index];
    const dtCrowdAgent* ag = impl->Crowded(a);
    if (!ag || ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->ncorners == 0) return 0;
    float d = dtVdist(ag->npos, &ag->cornerVerts[0]);
    for (int i = 1; i < ag->ncorners; ++i) d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
    // Corners beyond the few the step keeps: the rest of the way to the corridor's end.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += dtVdist(&ag->cornerVerts[(ag->ncorners - 1) * 3], ag->corridor.getTarget());
    return d;
}

bool NavCrowd::PathPartial(NavAgentId id) const {
    if (!live(id)) return false;
    const Impl::Agent& a = impl->Agents[id.Index];
    const dtCrowdAgent* ag = impl->Crowded(a);
    return a.HasDestination() && ag &&
           (ag->partial || a.DestinationOff || a.ShortPath || a.RetryOnNewGround || a.Holding());
}

Vec3 NavCrowd::Position(NavAgentId id) const {
    if (!live(id)) return {};
    const Impl::Agent& a = impl->Agents[id.Index];
    const dtCrowdAgent* ag = impl->Crowded(a);
    return ag ? toVec(ag->npos) : a.Position;
}

Vec3 NavCrowd::Velocity(NavAgentId id) const {
    if (!live(id)) return {};
    const dtCrowdAgent* ag = impl->Crowded(impl->Agents[id.Index]);
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING ? toVec(ag->vel) : Vec3{};
}

Quat NavCrowd::Rotation(NavAgentId id) const {
    return live(id) ? Quat::AngleAxis(impl->Agents[id.Index].Yaw, Vec3::Up()) : Quat{};
}

void NavCrowd::Warp(NavAgentId id, Vec3 p) {
    if (!live(id) || !sane(p)) return;
    Impl::Agent& a = impl->Agents[id.Index];
    if (!a.Enabled) {
        a.Position = p;
        return;
    }
    bool had = a.HasDestination();
    Vec3 dest = a.Destination;
    SetEnabled(id, false);  // takes the crowd's position: set ours after
    a.Position = p;
    SetEnabled(id, true);
    if (had) SetDestination(id, dest);
}

bool NavCrowd::OnSurface(NavAgentId id) const {
    if (!live(id)) return false;
    const dtCrowdAgent* ag = impl->Crowded(impl->Agents[id.Index]);
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

bool NavCrowd::CalculatePath(NavAgentId id, Vec3 target, NavPath& path) const {
    path.Clear();
    if (!OnSurface(id)) return false;
    return world.CalculatePath(Position(id), target, path, impl->Agents[id.Index].Params.AvoidZones);
}

void NavCrowd::reportRefused() const {
    if (impl->Refused == 0) return;
    std::string what = impl->Refused == 1 ? "another agent" : std::to_string(impl->Refused) + " more agents";
    Log::Error("Navigation: no room for " + what + " (MaxAgents " + std::to_string(settings.MaxAgents) + ")");
    impl->Refused = 0;
}

void NavCrowd::Update(float dt) {
    reportRefused();
    follow();
    stats = {};
    if (!impl->Crowd) return;
    navdetail::CrowdStep* crowd = impl->Crowd.get();
    NavWorld::Impl& wi = world.Internals();
    const bool newGround = world.SurfaceVersion() != impl->SeenVersion;
    impl->SeenVersion = world.SurfaceVersion();

    for (Impl::Agent& a : impl->Agents) {
        if (!a.Used) continue;
        ++stats.Agents;
        if (!a.Enabled || a.CrowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->EditableAgent(a.CrowdIndex);
        if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
            // Off the surface (authored on undug ground, or the ground under it went): try to land.
            Vec3 here = toVec(ag->npos), placed;
            if (world.FindNearestPoint(here, world.QueryHalfExtents(), placed)) {
                crowd->RemoveAgent(a.CrowdIndex);
                const float pos[3] = {placed.x, placed.y, placed.z};
                dtCrowdAgentParams p = toDetour(a.Params, impl->MaxRadius);
                a.CrowdIndex = crowd->AddAgent(pos, p);
                ++stats.Placed;
                a.Placed();
            } else {
                a.Position = here;
            }
            continue;
        }
        if (newGround && ag->state == DT_CROWDAGENT_STATE_WALKING && ag->targetState != DT_CROWDAGENT_TARGET_NONE) {
            // A replaced tile gives its polygons new references, so a path whose
            // polygons are all still valid crosses only tiles the rebuild kept:
            // it stays as good as it was, and the agent carries on as in any frame.
            // A path that crosses new ground gets the shortcut test this frame.
            int stale = firstStalePolygon(*wi.Mesh, wi.PolyBits, ag->corridor.getPath(), ag->corridor.getPathCount());
            const bool targetGone = ag->targetRef && !wi.Mesh->isValidPolyRef(ag->targetRef);
            if (stale >= 0 || targetGone) {
                ++stats.Touched;
                // A stand-in sits where the digging goes on: a holding agent takes the
                // better stand-in when it gets there, not a shortcut every frame.
                if (!a.Holding()) a.FreshPath = true;
            }
            if (targetGone && (ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
                               ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)) {
                // The target's tile was rebuilt (the digging often goes on right
                // there, a stand-in's or a pit's): point at the polygon now under it.
                // Otherwise every agent heading there would search its path again,
                // every frame the digging rebuilds that tile; the path itself is
                // searched again when the agent comes close to the rebuilt part, and
                // a search still to come aims at the new polygon.
                const Vec3 at = toVec(ag->targetPos);
                const Impl::Target& t = impl->TargetOf(world, at);
                if (t.Ref && !t.Off) {
                    ag->targetRef = t.Ref;
                    dtVcopy(ag->targetPos, t.Point);
                }
            }
            // The step replans these itself once it notices the swapped polygons; count them.
            if (stale >= 0 && stale < navdetail::CrowdStep::CheckLookahead) ++stats.Replanned;
        }
        if (newGround && a.HasDestination() && a.Holding() && ag->state == DT_CROWDAGENT_STATE_WALKING) {
            const Impl::Target& t = impl->TargetOf(world, a.Destination);
            const int area = impl->AreaOfAgent(world, *ag);
            if (t.Area < 0 || area < 0 || area == t.Area) {
                // The rebuild joined the areas (or they can't be told apart).
                a.AreasJoined();
            } else if (impl->StandInOf(world, area, a.Destination).Gap < a.StandInGap - a.Params.Radius) {
                a.BetterStandIn();
            }
        } else if (newGround && a.HasDestination() &&
                   (ag->partial || a.DestinationOff || a.ShortPath || a.RetryOnNewGround)) {
            a.RetryOnNewGround = true;
        }
        // A better stand-in is taken once the agent has stopped at its old one. Taken
        // while it walks, the digging would have every agent of a crowd following the
        // channel search again for every few cells dug.
        if (a.Aim == Impl::Agent::Aiming::StaleStandIn && !a.RetryOnNewGround &&
            (a.Course == Impl::Agent::Progress::Arrived || ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
             ag->targetState == DT_CROWDAGENT_TARGET_FAILED))
            a.RetryOnNewGround = true;
    }

    // Requests: new destinations first, then a few of the agents waiting for new ground, round robin.
    int budget = settings.ReplanBudget;
    const size_t n = impl->Agents.size();
    for (Impl::Agent& a : impl->Agents) {
        if (!a.Used || !a.Enabled || a.CrowdIndex < 0 || a.Course != Impl::Agent::Progress::Pending) continue;
        if (impl->Request(world, a)) {
            a.Handed();
            a.FreshPath = true;
            a.BestRemaining = INFINITY;
            a.StuckTime = 0;
            ++stats.Replanned;
        }
    }
    for (size_t k = 0; k < n && budget > 0; ++k) {
        Impl::Agent& a = impl->Agents[(impl->RetryCursor + k) % n];
        if (!a.Used || !a.Enabled || a.CrowdIndex < 0 || !a.RetryOnNewGround) continue;
        a.RetryOnNewGround = false;
        if (impl->Request(world, a)) {
            a.Retried();
            a.FreshPath = true;
            a.BestRemaining = INFINITY;
            a.StuckTime = 0;
            ++stats.Replanned;
        }
        --budget;
        impl->RetryCursor = (impl->RetryCursor + k + 1) % n;
    }

    // Brake in time: the step only slows down within two radii of the end,
    // which a fast agent with little acceleration overshoots.
    for (Impl::Agent& a : impl->Agents) {
        if (!a.Used || !a.Enabled || a.CrowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->EditableAgent(a.CrowdIndex);
        float top = std::max(a.Params.Speed, 0.f);
        if (ag->state == DT_CROWDAGENT_STATE_WALKING && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            float left = RemainingDistance(NavAgentId{uint32_t(&a - impl->Agents.data()), a.Generation}) -
                         a.Params.StoppingDistance;
            float brake = std::sqrt(2.f * std::max(a.Params.Acceleration, 0.f) * std::max(left, 0.f));
            top = std::min(top, std::max(brake, 0.05f * top));
        }
        ag->params.maxSpeed = top;

        // What this frame's update does for the agent; see AvoidEvery and ShortcutEvery.
        const uint32_t slot = uint32_t(a.CrowdIndex);
        const unsigned char all = (unsigned char)toDetour(a.Params, impl->MaxRadius).updateFlags;
        unsigned char flags = all & ~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS);
        const bool moving = ag->targetState != DT_CROWDAGENT_TARGET_NONE || dtVlenSqr(ag->vel) > 1e-4f;
        if ((all & DT_CROWD_OBSTACLE_AVOIDANCE) && moving) {
            // A new path starts with a sampling: the velocity kept from before may point anywhere, or nowhere.
            const bool following = ag->targetState != DT_CROWDAGENT_TARGET_NONE;
            if ((impl->Frame + slot) % AvoidEvery == 0 || (following && !a.Avoided)) {
                flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
                a.Avoided = following;
            } else if (following) {
                flags |= navdetail::CrowdStep::KeepAvoidedVelocity;
            }
        }
        if ((all & DT_CROWD_OPTIMIZE_VIS) && (a.FreshPath || (impl->Frame + slot) % ShortcutEvery == 0)) {
            flags |= DT_CROWD_OPTIMIZE_VIS;
            a.FreshPath = false;
        }
        ag->params.updateFlags = flags;
        a.StateBefore = ag->targetState;
        a.ReplanTimeBefore = ag->targetReplanTime;
    }
    ++impl->Frame;

    if (dt > 0 && std::isfinite(dt)) crowd->Update(dt);

    for (Impl::Agent& a : impl->Agents) {
        if (!a.Used || !a.Enabled || a.CrowdIndex < 0) continue;
        const dtCrowdAgent* ag = crowd->Agent(a.CrowdIndex);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
            ++stats.Invalid;
            continue;
        }
        ++stats.Walking;
        // The step's own replans: an agent with a path that started a search (its
        // replan clock restarts when a search ends in a path), or a queued search that
        // failed and starts again.
        const unsigned char st = ag->targetState;
        if (dt > 0 && std::isfinite(dt) &&
            ((a.StateBefore == DT_CROWDAGENT_TARGET_VALID &&
              (st == DT_CROWDAGENT_TARGET_REQUESTING || st == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
               st == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
               (st == DT_CROWDAGENT_TARGET_VALID && ag->targetReplanTime < a.ReplanTimeBefore + 0.5f * dt))) ||
             (a.StateBefore == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH && st == DT_CROWDAGENT_TARGET_REQUESTING)))
            ++impl->Searches;
        a.Position = toVec(ag->npos);
        Vec3 v = toVec(ag->vel);
        v.y = 0;
        if (v.SqrLength() > 1e-6f && dt > 0) a.Yaw = yawToward(a.Yaw, v, a.Params.AngularSpeed * dt);

        const bool onTheWay =
            a.Course == Impl::Agent::Progress::Walking || a.Course == Impl::Agent::Progress::Pending;
        if (onTheWay && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            float remaining = RemainingDistance(NavAgentId{uint32_t(&a - impl->Agents.data()), a.Generation});
            if (remaining < a.BestRemaining - 0.25f * a.Params.Radius) {
                a.BestRemaining = remaining;
                a.StuckTime = 0;
            } else {
                a.StuckTime += dt;
            }
            // Avoidance keeps an agent a radius off the surface's edge, so an end on
            // the edge (a partial path's, or a destination by a wall) is never quite
            // reached: close to it and no longer getting closer counts as there.
            bool stuckClose = a.StuckTime > StuckSeconds && remaining <= 2.f * a.Params.Radius;
            if (remaining <= std::max(a.Params.StoppingDistance, ArriveShare * a.Params.Radius) || stuckClose) {
                crowd->ResetMoveTarget(a.CrowdIndex);
                // A short path stays a wish: the agent tries again when new ground appears.
                a.Arrive(ag->partial || a.DestinationOff || a.Holding());
            }
        }
        if (onTheWay && ag->targetState == DT_CROWDAGENT_TARGET_FAILED) a.SearchFailed();
    }
    stats.Searches = int(impl->Searches - impl->SearchesReported);
    impl->SearchesReported = impl->Searches;
}

uint64_t NavCrowd::PathSearches() const { return impl->Searches; }

}  // namespace engine
