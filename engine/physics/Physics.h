#pragma once
/// @file Physics queries: raycasts against the colliders of the current scene
/// by layer mask, and the world's gravity.

#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/physics/Ray.h"

namespace engine {

class Collider;

class Physics {
public:
    /// Acceleration of every body that uses gravity, world units per s².
    static inline Vec3 Gravity{0, -9.81f, 0};

    /// The nearest collider on a layer of layerMask that ray meets within
    /// maxDistance (positive infinity: unlimited). Fills hit and answers true,
    /// or answers false and leaves hit alone. Objects on "Ignore Raycast" are
    /// left out of the default mask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        uint32_t layerMask = Layers::DefaultRaycastLayers);

    /// Every collider that queries see now, in creation order.
    static std::vector<Collider*> ActiveColliders();
    /// Every registered collider, in creation order, including ones that are
    /// disabled, inactive or already destroyed (test with IsQueryable); for
    /// per-step loops that must not allocate.
    static const std::vector<Ref<Collider>>& Registered() { return colliders(); }

    // Called by Collider when it wakes and when it goes.
    static void Register(Collider* c);
    static void Unregister(Collider* c);

private:
    static std::vector<Ref<Collider>>& colliders();
};

}  // namespace engine
