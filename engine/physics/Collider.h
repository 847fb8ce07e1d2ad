#pragma once
/// @file Base of the static shapes that raycasts hit and bodies rest on.

#include "engine/core/Component.h"
#include "engine/physics/Ray.h"

namespace engine {

/// A collider belongs to the layer of its scene object (GameObject::Layer) and
/// takes part in queries from the moment its object is first active until it
/// is destroyed, while it is enabled and its object active.
class Collider : public Component {
public:
    /// The nearest intersection of ray with this shape within maxDistance, in
    /// world space; false when there is none. Hits from behind count too.
    virtual bool IntersectRay(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
    /// Pushes a sphere out of this shape: when the sphere at center with radius
    /// overlaps it, moves center to touching and gives the push direction.
    virtual bool ResolveSphere(Vec3& center, float radius, Vec3& normal) const = 0;
    /// Whether queries see this collider now.
    bool IsQueryable() const { return IsActiveAndEnabled(); }

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace engine
