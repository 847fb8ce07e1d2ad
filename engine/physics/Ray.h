#pragma once
/// @file Rays and raycast hit records.

#include <limits>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;

/// A half-line from Origin along Direction (a unit vector).
struct Ray {
    Vec3 Origin;
    Vec3 Direction{0, 0, 1};
    Ray() = default;
    /// The direction is normalised here so distances along the ray are world units.
    Ray(Vec3 origin, Vec3 direction) : Origin(origin), Direction(direction.Normalized()) {}
    Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

/// What a raycast hit. Only valid when the raycast answered true.
struct RaycastHit {
    Vec3 Point;            ///< world point where the ray meets the collider
    Vec3 Normal{0, 1, 0};  ///< unit surface normal there, facing the ray's origin
    float Distance = 0;    ///< world units from the ray's origin
    Collider* HitCollider = nullptr;
    GameObject* HitObject() const;
};

/// Raycasts take this as their distance when none is given.
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

}  // namespace engine
