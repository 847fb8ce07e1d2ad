#pragma once
/// @file A box collider: an oriented box in its object's local space.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    BURROW_COMPONENT(BoxCollider)
public:
    Vec3 Center{0, 0, 0};  ///< local centre of the box
    Vec3 Size{1, 1, 1};    ///< local size; [Limit: each >= 0], scaled by the object's transform

    bool IntersectRay(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    bool ResolveSphere(Vec3& center, float radius, Vec3& normal) const override;
};

}  // namespace engine
