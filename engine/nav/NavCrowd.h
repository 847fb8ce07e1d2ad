#pragma once
/// @file Path-following agents on a NavWorld, simulated together so that they
/// steer around each other (a crowd step built from Detour's pieces underneath).
///
/// An agent that is switched off keeps its position, does not move and answers
/// no path. An agent that stands off the surface (a crowd authored on undug
/// ground) is placed on the nearest surface within the world's placement
/// radius as soon as there is one; until then it reports no path. When tiles
/// are replaced under walking agents they find their polygon again and replan;
/// agents whose path ended short of their destination try again when new
/// ground appears, a few per frame. An agent whose path and target lie on
/// tiles that a rebuild kept keeps its path as it was. An agent whose
/// destination lies in a connected area other than its own heads for the
/// point of its own area nearest to it, searches again only after it stopped
/// there and new ground brought a nearer point, and turns to the destination
/// in the frame a rebuild joins the areas.
///
/// Single-threaded: call everything from the main thread.

#include "engine/nav/NavWorld.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// Handle of one agent. A default handle names no agent.
struct NavAgentId {
    uint32_t Index = 0;
    uint32_t Generation = 0;  ///< 0 for the default handle
    constexpr bool operator==(const NavAgentId&) const = default;
    explicit operator bool() const { return Generation != 0; }
};

/// How hard an agent works to steer around other agents.
enum class NavAvoidance { None, Low, Medium, High };

/// Movement settings of one agent, in world units and seconds.
struct NavAgentParams {
    float Radius = 0.05f;          ///< for avoidance [Limit: > 0, <= the crowd's MaxAgentRadius]
    float Height = 0.16f;          ///< [Limit: > 0]
    float Speed = 1.f;             ///< top speed [Limit: >= 0]
    float Acceleration = 8.f;      ///< [Limit: >= 0]
    float AngularSpeed = 360.f;    ///< how fast the facing turns toward the motion, degrees per second [Limit: >= 0]
    float StoppingDistance = 0.f;  ///< the agent stops this close to its destination [Limit: >= 0]
    NavAvoidance Avoidance = NavAvoidance::Low;
    NavZoneMask AvoidZones = 0;    ///< zones the agent's paths keep out of (see NavWorld::SetZone)
};

/// Crowd limits.
struct NavCrowdSettings {
    int MaxAgents = 256;           ///< [Limit: 1 .. 4096]
    float MaxAgentRadius = 0.25f;  ///< largest agent radius; sets the neighbour search grid [Limit: > 0]
    int ReplanBudget = 16;         ///< agents that retry a short path per frame after new ground appears [Limit: >= 1]
};

/// What the last Update did.
struct NavCrowdStats {
    int Agents = 0;     ///< live agents
    int Walking = 0;    ///< switched on and on the surface
    int Replanned = 0;  ///< agents whose path was requested again this frame (tile swaps, new ground)
    int Touched = 0;    ///< walking agents whose path or target lay on tiles replaced since the last update
    int Invalid = 0;    ///< switched on but not on any surface after the update
    int Placed = 0;     ///< agents put on the surface this frame
    int Searches = 0;   ///< path searches started since the last update (see NavCrowd::PathSearches)
};

class NavCrowd {
public:
    explicit NavCrowd(NavWorld& world, const NavCrowdSettings& settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    NavAgentId AddAgent(Vec3 position, const NavAgentParams& params = {}, bool enabled = true);
    void RemoveAgent(NavAgentId id);
    bool Contains(NavAgentId id) const;
    int AgentCount() const;

    /// Switching off keeps the position and forgets the path; switching on places the agent again.
    void SetEnabled(NavAgentId id, bool enabled);
    bool Enabled(NavAgentId id) const;
    void SetParams(NavAgentId id, const NavAgentParams& params);
    NavAgentParams Params(NavAgentId id) const;

    /// Sends the agent toward p. The destination is kept while the agent is off
    /// or off the surface and followed once it can be. Returns whether a move
    /// was started now.
    bool SetDestination(NavAgentId id, Vec3 p);
    /// Forgets the destination; the agent slows to a stop.
    void Stop(NavAgentId id);
    bool HasDestination(NavAgentId id) const;
    Vec3 Destination(NavAgentId id) const;
    /// Distance along the agent's current path to its end; 0 without a path.
    float RemainingDistance(NavAgentId id) const;
    /// Whether the agent's current path ends short of its destination.
    bool PathPartial(NavAgentId id) const;

    Vec3 Position(NavAgentId id) const;
    Vec3 Velocity(NavAgentId id) const;
    /// Facing about the vertical axis, turned toward the motion at the agent's AngularSpeed.
    Quat Rotation(NavAgentId id) const;
    /// Moves the agent at once (placed on the nearest surface if there is one); keeps the destination.
    void Warp(NavAgentId id, Vec3 p);
    /// Whether the agent is switched on and stands on the surface.
    bool OnSurface(NavAgentId id) const;

    /// Path from the agent to target (see NavWorld::CalculatePath); false and an
    /// Invalid path when the agent is switched off or off the surface.
    bool CalculatePath(NavAgentId id, Vec3 target, NavPath& path) const;

    /// Advances every agent by dt seconds. Call after the surface's Rebuild in the same frame.
    void Update(float dt);
    const NavCrowdStats& LastStats() const { return stats; }
    /// Path searches started so far: destinations handed to the crowd step, and its own
    /// replans of agents that had a path.
    uint64_t PathSearches() const;

    NavWorld& World() { return world; }

private:
    void makeCrowd() const;
    /// Moves the crowd onto the world's current navigation mesh if the world made a new one.
    void follow() const;
    void reportRefused() const;
    /// follow(), then Contains(id).
    bool live(NavAgentId id) const;

    struct Impl;
    NavWorld& world;
    NavCrowdSettings settings;
    std::unique_ptr<Impl> impl;
    NavCrowdStats stats;
};

}  // namespace engine
