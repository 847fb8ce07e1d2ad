#pragma once
/// @file A simple rigid body: gravity, linear and angular damping and contact
/// with the static colliders (the ground plane) as a sphere of Radius. Enough
/// for ragdoll parts that fall and come to rest; bodies do not collide with
/// one another.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"

namespace engine {

enum class ForceMode : int { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
    BURROW_COMPONENT(Rigidbody)
public:
    float Mass = 1;             ///< [Limit: > 0]
    float Drag = 0;             ///< linear damping per second; [Limit: >= 0]
    float AngularDrag = 0.05f;  ///< [Limit: >= 0]
    bool UseGravity = true;
    /// Kinematic bodies are moved by their transform (an animated limb) and
    /// are not simulated; clearing the flag lets them fall from where they are.
    bool IsKinematic = false;
    float Radius = 0.1f;    ///< contact sphere around the object's origin; [Limit: >= 0]
    float Bounciness = 0;   ///< share of the normal speed kept on contact; [Limit: 0 .. 1]
    float Friction = 0.6f;  ///< share of the sliding speed lost per contact step; [Limit: 0 .. 1]
    /// Layers of the colliders the body rests on.
    uint32_t CollisionMask = Layers::DefaultRaycastLayers;

    /// World units per second; kept while kinematic and zeroed by SetKinematic.
    Vec3 Velocity{};
    /// Radians per second about a world axis.
    Vec3 AngularVelocity{};

    /// Switches the flag; a body that becomes dynamic starts at rest, where
    /// its transform put it.
    void SetKinematic(bool kinematic);
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Touched a collider in the last physics step.
    bool IsGrounded() const { return grounded; }

protected:
    void FixedUpdate() override;

private:
    Vec3 pendingForce{}, pendingTorque{};
    bool grounded = false;
};

}  // namespace engine
