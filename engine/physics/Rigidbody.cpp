/*
 * Moves a body, treated as a sphere for contacts, in fixed steps. Forces and accelerations gather
 * in pendingForce and pendingTorque until the next FixedUpdate, while impulses and velocity
 * changes act on the velocities at once. Each step turns the gathered forces into velocity, damps
 * it, moves the position, pushes it out of colliders and then writes position and rotation to the
 * transform.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

BURROW_REGISTER_AS(engine::Rigidbody, "Rigidbody") {
    using engine::Rigidbody;
    type.Field("Mass", &Rigidbody::Mass, {1e-6, 1e6});
    type.Field("Drag", &Rigidbody::Drag, {0, 1e6});
    type.Field("AngularDrag", &Rigidbody::AngularDrag, {0, 1e6});
    type.Field("UseGravity", &Rigidbody::UseGravity);
    type.Field("IsKinematic", &Rigidbody::IsKinematic);
    type.Field("Radius", &Rigidbody::Radius, {0, 1e4});
    type.Field("Bounciness", &Rigidbody::Bounciness, {0, 1});
    type.Field("Friction", &Rigidbody::Friction, {0, 1});
}

namespace engine {

void Rigidbody::SetKinematic(bool kinematic) {
    // Setting the same state again must not stop a moving body; a real switch, either way, clears
    // its motion and pending forces.
    if (IsKinematic == kinematic) return;
    IsKinematic = kinematic;
    Velocity = AngularVelocity = {};
    pendingForce = pendingTorque = {};
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    float m = Mass > 0 ? Mass : 1;
    switch (mode) {
        case ForceMode::Force:
            pendingForce += force;
            break;
        case ForceMode::Acceleration:
            // FixedUpdate divides by the same mass, so the two cancel and the acceleration is
            // independent of it.
            pendingForce += force * m;
            break;
        case ForceMode::Impulse:
            // An impulse of 6 on a mass of 2 adds 3 to the speed.
            Velocity += force / m;
            break;
        case ForceMode::VelocityChange:
            Velocity += force;
            break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    // Unit inertia: a ragdoll limb does not need a real tensor.
    float m = Mass > 0 ? Mass : 1;
    switch (mode) {
        case ForceMode::Force:
            pendingTorque += torque;
            break;
        case ForceMode::Acceleration:
            pendingTorque += torque * m;
            break;
        case ForceMode::Impulse:
            AngularVelocity += torque / m;
            break;
        case ForceMode::VelocityChange:
            AngularVelocity += torque;
            break;
    }
}

void Rigidbody::FixedUpdate() {
    if (IsKinematic) {
        // Dropped each step, so forces added while kinematic do not pile up and act all at once
        // later.
        pendingForce = pendingTorque = {};
        return;
    }
    float dt = Time::FixedDeltaTime();
    float m = Mass > 0 ? Mass : 1;
    Vec3 accel = pendingForce / m;
    if (UseGravity) accel += Physics::Gravity;
    // Velocity is updated before the position uses it, so this step's forces already affect this
    // step's move.
    Velocity += accel * dt;
    AngularVelocity += pendingTorque / m * dt;
    // A force lasts one step; a lasting push has to be added again before each one.
    pendingForce = pendingTorque = {};
    // Implicit damping stays stable for any drag and step.
    Velocity *= 1.f / (1.f + std::max(0.f, Drag) * dt);
    AngularVelocity *= 1.f / (1.f + std::max(0.f, AngularDrag) * dt);

    Transform* t = transform();
    Vec3 pos = t->Position() + Velocity * dt;

    grounded = false;
    // pos carries over from collider to collider, so each one sees the corrections of those before
    // it, and registration order can affect the result.
    for (const Ref<Collider>& r : Physics::Registered()) {
        Collider* c = r.Get();
        if (!c || !c->IsQueryable()) continue;
        GameObject* o = c->gameObject();
        // Only static colliders: skip the body's own and those of other bodies.
        if (o->GetComponent<Rigidbody>()) continue;
        if (o->Layer < 0 || o->Layer >= 32 || !(CollisionMask & (1u << o->Layer))) continue;
        Vec3 n;
        if (!c->ResolveSphere(pos, std::max(0.f, Radius), n)) continue;
        grounded = true;
        float vn = Vec3::Dot(Velocity, n);
        // Acts just when moving into the surface. With vn = -4 and a Bounciness of 0.5 this adds 6
        // along n, leaving 2 outward.
        if (vn < 0) Velocity -= n * (vn * (1 + std::clamp(Bounciness, 0.f, 1.f)));
        Vec3 tangent = Velocity - n * Vec3::Dot(Velocity, n);
        // Friction is a share of the sliding speed removed per contact and step, not scaled by dt:
        // 1 stops sliding at once.
        Velocity -= tangent * std::clamp(Friction, 0.f, 1.f);
        AngularVelocity *= 1 - std::clamp(Friction, 0.f, 1.f);
    }
    t->SetPosition(pos);

    float w = AngularVelocity.Length();
    // Without spin there is no axis, and dividing by w would fail.
    if (w > 1e-6f) {
        Quat spin = Quat::AngleAxis(w * dt * 57.2957795f, AngularVelocity / w);
        t->SetRotation((spin * t->Rotation()).Normalized());
    }
}

}  // namespace engine
