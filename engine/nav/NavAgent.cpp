/*
 * Registers the agent's authored fields and forwards its calls to the crowd of the surface it is
 * attached to. Awake attaches it to a surface or leaves it pending, and OnDestroy and the
 * destructor undo both. Most queries and commands go through live(), which syncs the agent and
 * yields null without a usable surface; each caller then returns a neutral value or passes rt.Id
 * to the crowd or its world.
 */
#include "engine/nav/NavAgent.h"

#include "engine/core/Transform.h"
#include "engine/nav/NavSurface.h"

BURROW_REGISTER_AS(engine::NavAgent, "NavAgent") {
    using engine::NavAgent;
    type.Field("Surface", &NavAgent::Surface);
    type.Field("Speed", &NavAgent::Speed, {0, 1000});
    type.Field("Acceleration", &NavAgent::Acceleration, {0, 10000});
    type.Field("AngularSpeed", &NavAgent::AngularSpeed, {0, 100000});
    type.Field("StoppingDistance", &NavAgent::StoppingDistance, {0, 1000});
    type.Field("Radius", &NavAgent::Radius, {0.001, 100});
    type.Field("Height", &NavAgent::Height, {0.001, 100});
    type.Enum("Avoidance", &NavAgent::Avoidance,
              {{"None", engine::NavAvoidance::None},
               {"Low", engine::NavAvoidance::Low},
               {"Medium", engine::NavAvoidance::Medium},
               {"High", engine::NavAvoidance::High}});
    type.Field("UpdatePosition", &NavAgent::UpdatePosition);
    type.Field("UpdateRotation", &NavAgent::UpdateRotation);
}

namespace engine {

void navPending(NavAgent* agent, bool add);

NavAgent::~NavAgent() {
    // Repeats OnDestroy's cleanup for an agent that is destroyed without that call.
    navPending(this, false);
    if (rt.Surface) rt.Surface->detach(this);
}

void NavAgent::Awake() {
    NavSurface* s = Surface ? Surface.Get() : NavSurface::Current();
    if (s)
        s->attach(this);
    else
        navPending(this, true);  // the surface wakes later
}

void NavAgent::OnDestroy() {
    navPending(this, false);
    if (rt.Surface) rt.Surface->detach(this);
}

void NavAgent::OnDrawOverlay(Overlay& overlay) {
    if (!transform()) return;
    Vec3 at = transform()->Position();
    overlay.CurrentColor = OnSurface() ? Color(0.3f, 0.6f, 1.f, 1) : Color(1.f, 0.3f, 0.2f, 1);
    overlay.DrawWireSphere(at, Radius);
    // The check matters because Destination() still returns the old point after Stop().
    if (HasDestination()) overlay.DrawLine(at, Destination());
}

NavAgentParams NavAgent::Params() const {
    NavAgentParams p;
    p.Speed = Speed;
    p.Acceleration = Acceleration;
    p.AngularSpeed = AngularSpeed;
    p.StoppingDistance = StoppingDistance;
    p.Radius = Radius;
    p.Height = Height;
    p.Avoidance = Avoidance;
    // Not a registered field, yet it travels with the parameters: the crowd picks the agent's path
    // filter from this mask.
    p.AvoidZones = AvoidZones;
    return p;
}

// A non-null result has a crowd, so callers use Crowd() unchecked. Const queries can still change
// state here through the sync.
NavSurface* NavAgent::live() const {
    NavSurface* s = rt.Surface;
    if (!s || !s->IsAlive() || !s->Crowd()) return nullptr;
    // Game code flips Enabled directly; bring the crowd up to date before answering.
    s->syncAgent(const_cast<NavAgent*>(this));
    return s;
}

bool NavAgent::SetDestination(Vec3 p) {
    NavSurface* s = live();
    return s && s->Crowd()->SetDestination(rt.Id, p);
}

Vec3 NavAgent::Destination() const {
    // Reads the stored point without syncing the agent, so it may be one already forgotten;
    // HasDestination() tells whether it still counts.
    NavSurface* s = rt.Surface;
    return s && s->Crowd() ? s->Crowd()->Destination(rt.Id) : Vec3{};
}

bool NavAgent::HasDestination() const {
    NavSurface* s = live();
    return s && s->Crowd()->HasDestination(rt.Id);
}

void NavAgent::Stop() {
    if (NavSurface* s = live()) s->Crowd()->Stop(rt.Id);
}

Vec3 NavAgent::Velocity() const {
    NavSurface* s = live();
    return s ? s->Crowd()->Velocity(rt.Id) : Vec3{};
}

float NavAgent::RemainingDistance() const {
    NavSurface* s = live();
    // Zero does not prove arrival: the crowd also gives it while the path has no corners yet.
    return s ? s->Crowd()->RemainingDistance(rt.Id) : 0.f;
}

bool NavAgent::PathPartial() const {
    NavSurface* s = live();
    return s && s->Crowd()->PathPartial(rt.Id);
}

bool NavAgent::CalculatePath(Vec3 target, NavPath& path) const {
    path.Clear();
    NavSurface* s = live();
    return s && s->Crowd()->CalculatePath(rt.Id, target, path);
}

bool NavAgent::CalculatePath(Vec3 target, NavPath& path, NavZoneMask avoidZones) const {
    // Cleared first so that a false return never leaves an earlier path behind.
    path.Clear();
    NavSurface* s = live();
    // The world knows nothing of agents, so the surface check that the crowd makes in the other
    // overload is made here.
    if (!s || !s->Crowd()->OnSurface(rt.Id)) return false;
    return s->World()->CalculatePath(s->Crowd()->Position(rt.Id), target, path, avoidZones);
}

NavWorld* NavAgent::World() const {
    NavSurface* s = live();
    return s ? s->World() : nullptr;
}

bool NavAgent::MayEndNear(Vec3 target, float within) const {
    NavSurface* s = live();
    // True means "can't be ruled out", so an unplaced agent doesn't discard targets.
    if (!s || !s->Crowd()->OnSurface(rt.Id)) return true;
    return s->World()->MayEndNear(s->Crowd()->Position(rt.Id), target, within);
}

uint64_t NavAgent::SurfaceVersion() const {
    NavSurface* s = live();
    return s ? s->World()->SurfaceVersion() : 0;
}

int NavAgent::SurfaceArea() const {
    NavSurface* s = live();
    if (!s || !s->Crowd()->OnSurface(rt.Id)) return -1;
    return s->World()->AreaAt(s->Crowd()->Position(rt.Id));
}

bool NavAgent::OnSurface() const {
    NavSurface* s = live();
    return s && s->Crowd()->OnSurface(rt.Id);
}

void NavAgent::Warp(Vec3 p) {
    if (NavSurface* s = live()) {
        s->Crowd()->Warp(rt.Id, p);
        // The crowd may have moved p onto nearby ground, or kept the old place if p was not
        // finite; the transform must match that result.
        p = s->Crowd()->Position(rt.Id);
    }
    if (transform()) transform()->SetPosition(p);
    rt.Written = p;
    rt.HasWritten = true;
}

}  // namespace engine
