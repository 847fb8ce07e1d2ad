#pragma once
/// @file A character's navigation agent: walks its scene object over the
/// level's NavSurface toward a destination, steering around other agents.
///
/// Switched off (the component disabled, or its object inactive) the agent
/// keeps its place, does not move and answers no path; switched on it is put
/// on the nearest surface within the surface's placement radius. Its position
/// drives the object's transform after every step of the surface; moving the
/// transform by hand moves the agent there (warp).

#include "engine/core/Component.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class NavSurface;

class NavAgent : public Component {
    BURROW_COMPONENT(NavAgent)
public:
    NavAgent() = default;
    NavAgent(const NavAgent& other) = default;
    ~NavAgent() override;

    // Authored fields (world units, seconds, degrees); the defaults suit characters one board cell tall.
    Ref<NavSurface> Surface;  ///< the surface to walk on; empty: NavSurface::Current()
    float Speed = 1.f;
    float Acceleration = 8.f;
    float AngularSpeed = 360.f;
    float StoppingDistance = 0.f;
    float Radius = 0.05f;
    float Height = 0.16f;
    NavAvoidance Avoidance = NavAvoidance::Low;
    bool UpdatePosition = true;  ///< the agent moves its transform
    bool UpdateRotation = true;  ///< the agent turns its transform toward its motion
    /// Not authored: no-go zones (NavWorld::SetZone) this agent's paths keep out of;
    /// set by game code before it sends the agent somewhere.
    NavZoneMask AvoidZones = 0;

    /// Sends the agent toward p; false when it is switched off, off the surface
    /// or has no surface (the destination is kept and followed once it can be).
    bool SetDestination(Vec3 p);
    Vec3 Destination() const;
    bool HasDestination() const;
    /// Forgets the destination; the agent slows to a stop.
    void Stop();
    /// Current velocity; zero while switched off or off the surface.
    Vec3 Velocity() const;
    float RemainingDistance() const;
    bool PathPartial() const;
    /// Path from where the agent stands to target, into path. False (and an
    /// Invalid, empty path) when the agent is switched off or off the surface.
    /// A target that can't be reached gives a Partial path ending at the nearest reachable point.
    bool CalculatePath(Vec3 target, NavPath& path) const;
    /// The same with the given no-go zones avoided instead of the agent's own.
    bool CalculatePath(Vec3 target, NavPath& path, NavZoneMask avoidZones) const;
    /// The navigation world the agent walks on; null while it has none.
    NavWorld* World() const;
    /// False when no path of this agent can end within `within` of target (see
    /// NavWorld::MayEndNear); true also when the agent is off any surface.
    bool MayEndNear(Vec3 target, float within) const;
    /// The version of the agent's surface (NavWorld::SurfaceVersion) and the
    /// connected area the agent stands in (NavWorld::AreaAt); 0 and -1 without one.
    uint64_t SurfaceVersion() const;
    int SurfaceArea() const;
    /// Switched on and standing on a surface.
    bool OnSurface() const;
    /// Moves the agent (and its transform) at once.
    void Warp(Vec3 p);

    NavAgentParams Params() const;

protected:
    void Awake() override;
    void OnDestroy() override;
    /// The agent's radius, and a line to its destination while it has one.
    void OnDrawOverlay(Overlay& overlay) override;

private:
    friend class NavSurface;
    /// The surface this agent is attached to after bringing its switched-on state up to date.
    NavSurface* live() const;

    // Working state; a copy starts detached.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) {}
        Runtime& operator=(const Runtime&) { return *this; }
        NavSurface* Surface = nullptr;
        NavAgentId Id;
        Vec3 Written;  // the position last written to the transform
        bool HasWritten = false;
        NavAgentParams Pushed;  // the parameters last handed to the crowd
    } rt;
};

}  // namespace engine
