/*
 * Does the camera's matrix maths, places UI rectangles and empties the frame's lists.
 * WorldToScreenPoint and ScreenPointToRay share ViewProjection, one applying it and the other its
 * inverse, so drawing and picking agree for the same drawable size.
 */
#include "engine/render/DrawList.h"

namespace engine {

Mat4 Camera::View() const {
    // Into camera axes (x right, y up, z forward), then flip z: GL's eye space
    // looks down -z.
    Mat4 v = Mat4::TRS({}, Rotation.Normalized().Inverse(), Vec3::One()) * Mat4::TRS(-Position, {}, Vec3::One());
    // Matrices are column-major, so index c * 4 + 2 walks along the z row.
    for (int c = 0; c < 4; ++c) v.m[c * 4 + 2] = -v.m[c * 4 + 2];
    return v;
}

Mat4 Camera::Projection(float aspect) const {
    if (aspect <= 0) aspect = 1;
    float n = Near > 0 ? Near : 0.01f;
    // Keeps f above n, so the divisions by f - n below cannot be by zero.
    float f = Far > n ? Far : n + 1;
    if (!Orthographic) return Mat4::Perspective(std::clamp(FieldOfView, 1.f, 179.f), aspect, n, f);
    Mat4 p;
    float h = OrthographicSize > 0 ? OrthographicSize : 1, w = h * aspect;
    p.m[0] = 1 / w;
    p.m[5] = 1 / h;
    // Maps eye z from -n..-f to -1..1. With n = 1 and f = 3 the terms are -1 and -2: z = -1 gives
    // -1, z = -3 gives 1.
    p.m[10] = -2 / (f - n);
    p.m[14] = -(f + n) / (f - n);
    return p;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, float width, float height) const {
    Mat4 vp = ViewProjection(height > 0 ? width / height : 1);
    const float* m = vp.m;
    float x = m[0] * world.x + m[4] * world.y + m[8] * world.z + m[12];
    float y = m[1] * world.x + m[5] * world.y + m[9] * world.z + m[13];
    float w = m[3] * world.x + m[7] * world.y + m[11] * world.z + m[15];
    float depth = Vec3::Dot(world - Position, Rotation.Normalized() * Vec3::Forward());
    // For a perspective camera w is 0 in the plane through the camera; the tiny value avoids
    // dividing by zero.
    if (std::fabs(w) < 1e-12f) w = 1e-12f;
    return {(x / w * 0.5f + 0.5f) * width, (y / w * 0.5f + 0.5f) * height, depth};
}

void Camera::ScreenPointToRay(Vec2 pixel, float width, float height, Vec3& origin, Vec3& direction) const {
    Mat4 inv = ViewProjection(height > 0 ? width / height : 1).Inverse();
    float nx = width > 0 ? pixel.x / width * 2 - 1 : 0, ny = height > 0 ? pixel.y / height * 2 - 1 : 0;
    auto unproject = [&](float z) {
        const float* m = inv.m;
        float x = m[0] * nx + m[4] * ny + m[8] * z + m[12];
        float y = m[1] * nx + m[5] * ny + m[9] * z + m[13];
        float zz = m[2] * nx + m[6] * ny + m[10] * z + m[14];
        float w = m[3] * nx + m[7] * ny + m[11] * z + m[15];
        return Vec3{x / w, y / w, zz / w};
    };
    // Depth -1 is the near plane and 1 the far plane, so their difference points into the scene.
    origin = unproject(-1);
    direction = (unproject(1) - origin).Normalized();
}

PixelRect UiRect::Resolve(float screenWidth, float screenHeight) const {
    if (FullScreen) return {0, 0, screenWidth, screenHeight};
    // A centred element 100 wide on a 1000 pixel screen, without offset, starts at 500 - 50 = 450.
    float x = Anchor.x * screenWidth + Offset.x - Pivot.x * Size.x;
    float y = Anchor.y * screenHeight + Offset.y - Pivot.y * Size.y;
    return {x, y, Size.x, Size.y};
}

void DrawList::Clear() {
    Meshes.clear();
    Instanced.clear();
    Shapes.clear();
    Characters.clear();
    Particles.clear();
    Texts.clear();
    DebugLines.clear();
    DebugBoxes.clear();
    DebugSpheres.clear();
    Ui.clear();
    // The overlay must be requested anew after each Clear; camera, lights and the other settings
    // keep their values.
    DrawDebug = false;
}

}  // namespace engine
