#include "engine/render/DrawList.h"

namespace engine {

Mat4 Camera::View() const {
    // Into camera axes (x right, y up, z forward), then flip z: GL's eye space
    // looks down -z.
    Mat4 v = Mat4::TRS({}, Rotation.Normalized().Inverse(), Vec3::One()) * Mat4::TRS(-Position, {}, Vec3::One());
    for (int c = 0; c < 4; ++c) v.m[c * 4 + 2] = -v.m[c * 4 + 2];
    return v;
}

Mat4 Camera::Projection(float aspect) const {
    if (aspect <= 0) aspect = 1;
    float n = Near > 0 ? Near : 0.01f;
    float f = Far > n ? Far : n + 1;
    if (!Orthographic) return Mat4::Perspective(std::clamp(FieldOfView, 1.f, 179.f), aspect, n, f);
    Mat4 p;
    float h = OrthographicSize > 0 ? OrthographicSize : 1, w = h * aspect;
    p.m[0] = 1 / w;
    p.m[5] = 1 / h;
    p.m[10] = -2 / (f - n);
    p.m[14] = -(f + n) / (f - n);
    return p;
}

PixelRect UiRect::Resolve(float screenWidth, float screenHeight) const {
    if (FullScreen) return {0, 0, screenWidth, screenHeight};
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
    DrawDebug = false;
}

}  // namespace engine
