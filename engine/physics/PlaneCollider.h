#pragma once
/// @file A plane collider: the object's local x-z plane through its position,
/// facing its local up; the ground of a level.

#include "engine/physics/Collider.h"

namespace engine {

class PlaneCollider : public Collider {
    BURROW_COMPONENT(PlaneCollider)
public:
    /// Local extent along x and z, centred on the object and scaled by its
    /// transform; 0 on an axis leaves the plane unbounded along it.
    Vec2 Size{0, 0};

    bool IntersectRay(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    /// Pushes the sphere to the front (upper) side of the plane.
    bool ResolveSphere(Vec3& center, float radius, Vec3& normal) const override;

private:
    bool withinBounds(Vec3 world) const;
};

}  // namespace engine
