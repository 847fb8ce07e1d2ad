#include "engine/render/StaticShapes.h"

#include <algorithm>
#include <cmath>

BURROW_REGISTER_AS(engine::StaticShapes, "StaticShapes") {
    type.Field("SeenFromAbove", &engine::StaticShapes::SeenFromAbove);
}

namespace engine {

namespace {
// Facets for a round shape of this size in world units: scenery a few units
// across is a few dozen pixels on a phone, smaller tufts a handful.
MeshData roundShape(Shape kind, float size) {
    bool large = size > 2;
    switch (kind) {
        case Shape::Sphere:
            return large ? shapes::Sphere(10, 6) : shapes::Sphere(7, 4);
        case Shape::Cylinder:
            return shapes::Cylinder(large ? 10 : 7);
        case Shape::Capsule:
            return shapes::Capsule(large ? 10 : 7, 2);
        case Shape::Cone:
            return shapes::Cone(large ? 10 : 6);
        case Shape::Cube:
            return shapes::Cube();
        case Shape::Plane:
            return shapes::Plane();
        case Shape::Rock:
            return shapes::Rock();
    }
    return shapes::Cube();
}
}  // namespace

MeshData StaticShapes::Join(std::span<const Placed> placed, bool seenFromAbove) {
    MeshData out;
    for (const Placed& p : placed) {
        const Mat4& w = p.World;
        Vec3 ax{w.m[0], w.m[1], w.m[2]}, ay{w.m[4], w.m[5], w.m[6]}, az{w.m[8], w.m[9], w.m[10]};
        float size = std::max({ax.Length(), ay.Length(), az.Length()});
        MeshData shape = roundShape(p.Kind, size);
        // Normals go through the cofactor matrix (right under non-uniform scale);
        // a mirrored placement turns the winding around.
        Vec3 cx = Vec3::Cross(ay, az), cy = Vec3::Cross(az, ax), cz = Vec3::Cross(ax, ay);
        float det = Vec3::Dot(ax, cx);
        float sign = det < 0 ? -1.f : 1.f;
        uint32_t base = uint32_t(out.Positions.size());
        for (size_t i = 0; i < shape.Positions.size(); ++i) {
            out.Positions.push_back(w.MultiplyPoint(shape.Positions[i]));
            Vec3 n = shape.Normals[i];
            Vec3 wn = (cx * n.x + cy * n.y + cz * n.z) * sign;
            out.Normals.push_back(wn.SqrLength() > 0 ? wn.Normalized() : Vec3::Up());
            out.Colors.push_back(p.Tint);
        }
        for (size_t t = 0; t + 2 < shape.Indices.size(); t += 3) {
            uint32_t a = shape.Indices[t], b = shape.Indices[t + 1], c = shape.Indices[t + 2];
            if (seenFromAbove) {
                // A face turned straight down shows only from below its plane.
                Vec3 pa = out.Positions[base + a], pb = out.Positions[base + b], pc = out.Positions[base + c];
                Vec3 face = Vec3::Cross(pb - pa, pc - pa) * sign;
                float len = face.Length();
                if (len > 0 && face.y < -0.999f * len) continue;
            }
            if (det < 0) std::swap(b, c);
            for (uint32_t i : {a, b, c}) out.Indices.push_back(base + i);
        }
    }
    return out;
}

}  // namespace engine
