/*
 * Tests rays and spheres against a box that may be turned and scaled by its object's transform.
 * Both methods move the query into local space, relative to Center, where the box is axis-aligned
 * and spans plus or minus half its Size. They then take the found point back to world space and
 * measure distance there.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"

BURROW_REGISTER_AS(engine::BoxCollider, "BoxCollider") {
    type.Field("Center", &engine::BoxCollider::Center);
    type.Field("Size", &engine::BoxCollider::Size, {0, 1e6});
}

namespace engine {

bool BoxCollider::IntersectRay(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // Slab test in the box's local space; the world distance is measured again
    // afterwards because a scaled space stretches distances.
    Mat4 toLocal = transform()->WorldToLocalMatrix();
    Vec3 o = toLocal.MultiplyPoint(ray.Origin) - Center;
    Vec3 d = toLocal.MultiplyVector(ray.Direction);
    Vec3 half = Size * 0.5f;
    float tMin = -Infinity, tMax = Infinity;
    int axisIn = -1, axisOut = -1;
    for (int a = 0; a < 3; ++a) {
        float oa = o[a], da = d[a], ha = half[a];
        // A ray parallel to this pair of faces has no crossing to divide for: it misses when it
        // starts outside them, otherwise the axis sets no limit.
        if (std::fabs(da) < 1e-12f) {
            if (oa < -ha || oa > ha) return false;
            continue;
        }
        float t1 = (-ha - oa) / da, t2 = (ha - oa) / da;
        if (t1 > t2) std::swap(t1, t2);
        // tMin is the latest entry and tMax the earliest exit so far, each with the axis that set
        // it. For a unit box and a ray from z = -3 along +z, the z axis gives 2.5 and 3.5, so the
        // hit is at 2.5.
        if (t1 > tMin) {
            tMin = t1;
            axisIn = a;
        }
        if (t2 < tMax) {
            tMax = t2;
            axisOut = a;
        }
        if (tMin > tMax) return false;
    }
    // The whole box lies behind the origin.
    if (tMax < 0) return false;
    // From inside, the entry is behind the origin, so the exit face is reported instead.
    bool inside = tMin < 0;
    float t = inside ? tMax : tMin;
    int axis = inside ? axisOut : axisIn;
    Vec3 localHit = o + d * t;
    Vec3 point = transform()->TransformPoint(localHit + Center);
    float distance = Vec3::Distance(point, ray.Origin);
    if (distance > maxDistance) return false;
    Vec3 localNormal{};
    if (axis >= 0) {
        // The sign of the hit coordinate tells which of the axis's two faces was met.
        float s = localHit[axis] >= 0 ? 1.f : -1.f;
        if (axis == 0)
            localNormal.x = s;
        else if (axis == 1)
            localNormal.y = s;
        else
            localNormal.z = s;
    }
    hit.Point = point;
    hit.Distance = distance;
    hit.Normal = transform()->TransformDirection(localNormal).Normalized();
    if (inside) hit.Normal = -hit.Normal;
    return true;
}

bool BoxCollider::ResolveSphere(Vec3& center, float radius, Vec3& normal) const {
    Mat4 toLocal = transform()->WorldToLocalMatrix();
    Vec3 c = toLocal.MultiplyPoint(center) - Center;
    Vec3 half = Size * 0.5f;
    Vec3 closest{std::clamp(c.x, -half.x, half.x), std::clamp(c.y, -half.y, half.y), std::clamp(c.z, -half.z, half.z)};
    Vec3 worldClosest = transform()->TransformPoint(closest + Center);
    Vec3 away = center - worldClosest;
    float dist = away.Length();
    // Clamping leaves a centre inside the box unchanged, so a distance of almost zero means
    // inside, where no push direction can be taken from away.
    if (dist > 1e-6f) {
        if (dist >= radius) return false;
        normal = away / dist;
        center = worldClosest + normal * radius;
        return true;
    }
    // The centre is inside: leave through the nearest face.
    int best = 0;
    float bestGap = Infinity;
    for (int a = 0; a < 3; ++a) {
        // With halves of 0.5 and c = (0.4, 0.1, 0) the gaps are 0.1, 0.4 and 0.5, so the sphere
        // leaves through +x.
        float gap = half[a] - std::fabs(c[a]);
        if (gap < bestGap) {
            bestGap = gap;
            best = a;
        }
    }
    Vec3 face = c;
    float s = c[best] >= 0 ? 1.f : -1.f;
    if (best == 0)
        face.x = s * half.x;
    else if (best == 1)
        face.y = s * half.y;
    else
        face.z = s * half.z;
    Vec3 localNormal{best == 0 ? s : 0.f, best == 1 ? s : 0.f, best == 2 ? s : 0.f};
    normal = transform()->TransformDirection(localNormal).Normalized();
    center = transform()->TransformPoint(face + Center) + normal * radius;
    return true;
}

}  // namespace engine
