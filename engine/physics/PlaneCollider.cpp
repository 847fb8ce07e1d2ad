/*
 * Intersects rays and spheres with a plane through the object's position, using its up direction
 * as normal. The contact point is found on the endless plane first, then withinBounds rejects it
 * if it lies outside Size.
 */
#include "engine/physics/PlaneCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"

BURROW_REGISTER_AS(engine::PlaneCollider, "PlaneCollider") { type.Field("Size", &engine::PlaneCollider::Size); }

namespace engine {

bool PlaneCollider::withinBounds(Vec3 world) const {
    if (Size.x <= 0 && Size.y <= 0) return true;
    Vec3 local = transform()->InverseTransformPoint(world);
    if (Size.x > 0 && std::fabs(local.x) > Size.x * 0.5f) return false;
    // Size is two-dimensional: its y is the extent along local z.
    if (Size.y > 0 && std::fabs(local.z) > Size.y * 0.5f) return false;
    return true;
}

bool PlaneCollider::IntersectRay(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    Vec3 n = t->Up().Normalized();
    Vec3 p = t->Position();
    float denom = Vec3::Dot(n, ray.Direction);
    if (std::fabs(denom) < 1e-9f) return false;  // parallel: never meets
    float d = Vec3::Dot(p - ray.Origin, n) / denom;
    // Written as a negation so that NaN is refused along with planes behind the origin.
    if (!(d >= 0) || d > maxDistance) return false;
    Vec3 point = ray.GetPoint(d);
    if (!withinBounds(point)) return false;
    hit.Point = point;
    hit.Distance = d;
    hit.Normal = denom < 0 ? n : -n;
    return true;
}

bool PlaneCollider::ResolveSphere(Vec3& center, float radius, Vec3& normal) const {
    const Transform* t = transform();
    Vec3 n = t->Up().Normalized();
    float d = Vec3::Dot(center - t->Position(), n);
    // d is signed, so a centre below the plane passes at any depth. With d = -2 and radius 0.5,
    // foot lies 2 above the centre and the sphere ends 0.5 above the plane.
    if (d >= radius) return false;
    // A body that went through the plane in one step is put back on top too:
    // the ground is solid, not a sheet.
    Vec3 foot = center - n * d;
    if (!withinBounds(foot)) return false;
    center = foot + n * radius;
    normal = n;
    return true;
}

}  // namespace engine
