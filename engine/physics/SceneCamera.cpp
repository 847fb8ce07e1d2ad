/*
 * Works out where a camera stands for a given screen size and converts between pixels and world
 * points. Awake and OnDestroy keep a static list of cameras, which Main searches. PoseFor is the
 * centre of the component: it copies the transform or, with FrameArea set, fits a position that
 * makes a box fill the wanted part of the view. The conversion methods first build such a pose and
 * then leave the projection to CameraPose.
 */
#include "engine/physics/SceneCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

BURROW_REGISTER_AS(engine::SceneCamera, "Camera") {
    type.Field("FieldOfView", &engine::SceneCamera::FieldOfView, {1, 179});
    type.Field("NearClipPlane", &engine::SceneCamera::NearClipPlane, {1e-4, 1e6});
    type.Field("FarClipPlane", &engine::SceneCamera::FarClipPlane, {1e-3, 1e7});
    type.Field("IsMain", &engine::SceneCamera::IsMain);
    type.Field("Background", &engine::SceneCamera::Background);
    type.Field("FrameArea", &engine::SceneCamera::FrameArea);
    type.Field("AreaCenter", &engine::SceneCamera::AreaCenter);
    type.Field("AreaSize", &engine::SceneCamera::AreaSize);
    type.Field("Pitch", &engine::SceneCamera::Pitch, {10, 90});
    type.Field("WidthFraction", &engine::SceneCamera::WidthFraction, {0.1, 1});
    type.Field("TopInset", &engine::SceneCamera::TopInset, {0, 0.45});
    type.Field("BottomInset", &engine::SceneCamera::BottomInset, {0, 0.45});
}

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

std::vector<Ref<SceneCamera>>& cameras() {
    static std::vector<Ref<SceneCamera>> list;
    return list;
}

// Half the view's extent at one unit in front of the camera.
void halfExtents(float fieldOfView, float width, float height, float& hx, float& hy) {
    // The clamp keeps the tangent finite and above zero, since callers divide by the results.
    float fov = std::clamp(fieldOfView, 1.f, 179.f);
    // Dividing by 360 halves the angle as it turns degrees into radians: 90 degrees gives hy = 1,
    // and a 1920 x 1080 view then has hx of about 1.78.
    hy = std::tan(fov * kPi / 360.f);
    float aspect = height > 0 && width > 0 ? width / height : 1.f;
    hx = hy * aspect;
}

// Moves the camera (fixed rotation) until the box's corners span the target
// share of the width, or the free band's height when that is reached first,
// centred in the band. Each round scales the distance by the size error and
// shifts sideways by the centre error; perspective makes it converge in a few.
Vec3 frame(Quat rotation, float fov, float width, float height, Vec3 center, Vec3 size, float widthFraction,
           float top, float bottom) {
    float hx, hy;
    halfExtents(fov, width, height, hx, hy);
    Vec3 right = rotation * Vec3::Right(), up = rotation * Vec3::Up(), forward = rotation * Vec3::Forward();
    // The minimum keeps an empty area from shrinking to a point, whose measured span of zero would
    // give no usable scale.
    Vec3 half{std::max(size.x, 1e-3f) / 2, 0, std::max(size.z, 1e-3f) / 2};
    Vec3 corners[8];
    // Bit 0 of i picks the x side, bit 1 the top, bit 2 the z side. The box stands on center,
    // reaching up by size.y, so center is the middle of its base.
    for (int i = 0; i < 8; ++i)
        corners[i] = center + Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? std::max(size.y, 0.f) : 0.f,
                                   (i & 4) ? half.z : -half.z};
    // Share of the height left between the insets. With top 0.2 and bottom 0.1 the band is 0.7 and
    // its centre, targetY, is -0.1.
    float band = std::max(1 - top - bottom, 0.05f);
    float targetY = bottom - top;  // the band's centre in -1..1
    float targetW = std::clamp(widthFraction, 0.1f, 1.f);
    float reach = std::max(half.x, half.z) * 2 + std::max(size.y, 0.f);
    // Only a first guess at the distance; the rounds below correct it.
    Vec3 position = center - forward * (reach / std::max(hx, 1e-3f));
    for (int round = 0; round < 24; ++round) {
        // The width is the ground's (tall things may stand out at the sides);
        // the height includes the tallest things' heads.
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f, depth = 0;
        for (int i = 0; i < 8; ++i) {
            Vec3 d = corners[i] - position;
            // The floor keeps a corner level with or behind the camera from dividing by zero or
            // flipping its sign.
            float z = std::max(Vec3::Dot(d, forward), 1e-3f);
            float nx = Vec3::Dot(d, right) / z / hx, ny = Vec3::Dot(d, up) / z / hy;
            if (!(i & 2)) x0 = std::min(x0, nx), x1 = std::max(x1, nx);
            y0 = std::min(y0, ny), y1 = std::max(y1, ny);
            depth += z / 8;
        }
        // The larger ratio wins, so neither limit is exceeded. Half spans of 0.6 against a width
        // target of 0.8 and 0.5 against a band of 0.7 give 0.75 and 0.71: the width decides and
        // the camera moves closer.
        float scale = std::max((x1 - x0) / 2 / targetW, (y1 - y0) / 2 / band);
        float dx = (x0 + x1) / 2, dy = (y0 + y1) / 2 - targetY;
        if (std::fabs(scale - 1) < 1e-5f && std::fabs(dx) < 1e-5f && std::fabs(dy) < 1e-5f) break;
        // Errors in view units become world units at the corners' mean depth. At depth 10 a scale
        // of 1.2 moves the camera back by 2.
        position = position + right * (dx * depth * hx) + up * (dy * depth * hy) - forward * (depth * (scale - 1));
    }
    return position;
}
}  // namespace

Vec3 CameraPose::WorldToScreenPoint(Vec3 world, float width, float height) const {
    float hx, hy;
    halfExtents(FieldOfView, width, height, hx, hy);
    Vec3 local = Rotation.Normalized().Inverse() * (world - Position);
    // Avoids dividing by zero in the camera's own plane. The returned z keeps the signed depth, so
    // callers can tell a point behind the camera, whose x and y come out mirrored, by its negative
    // z.
    float z = std::fabs(local.z) < 1e-12f ? 1e-12f : local.z;
    float nx = local.x / z / hx, ny = local.y / z / hy;
    return {(nx * 0.5f + 0.5f) * width, (ny * 0.5f + 0.5f) * height, local.z};
}

Ray CameraPose::ScreenPointToRay(Vec2 pixels, float width, float height) const {
    float hx, hy;
    halfExtents(FieldOfView, width, height, hx, hy);
    float nx = width > 0 ? pixels.x / width * 2 - 1 : 0;
    float ny = height > 0 ? pixels.y / height * 2 - 1 : 0;
    Vec3 local{nx * hx, ny * hy, 1};
    Quat r = Rotation.Normalized();
    float nearZ = Near > 0 ? Near : 0.01f;
    // local has a depth of 1, so scaling it by nearZ starts the ray on the near plane. Hit
    // distances therefore count from there, not from the camera's position.
    return Ray(Position + r * (local * nearZ), r * local);
}

void SceneCamera::Awake() {
    auto& list = cameras();
    std::erase_if(list, [](const Ref<SceneCamera>& r) { return !r; });
    list.emplace_back(this);
}

void SceneCamera::OnDestroy() {
    std::erase_if(cameras(), [this](const Ref<SceneCamera>& r) { return !r || r.RawObject() == this; });
}

SceneCamera* SceneCamera::Main() {
    auto& list = cameras();
    // Searched from the back, so among the eligible cameras the one that woke last wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (SceneCamera* c = it->Get(); c && c->IsMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

CameraPose SceneCamera::PoseFor(float width, float height) const {
    CameraPose pose;
    pose.FieldOfView = FieldOfView;
    pose.Near = NearClipPlane;
    pose.Far = FarClipPlane;
    if (!FrameArea) {
        pose.Position = transform()->Position();
        pose.Rotation = transform()->Rotation().Normalized();
        return pose;
    }
    pose.Rotation = Quat::Euler({std::clamp(Pitch, 10.f, 90.f), 0, 0});
    // Holds what the fit depends on, apart from constants. A new input to frame() must be added
    // here too, or the old position would be kept after it changes. Only the last fit is stored,
    // so alternating between two screen sizes fits anew on each call.
    FitKey key{width, height, FieldOfView, Pitch, WidthFraction, TopInset, BottomInset, AreaCenter, AreaSize};
    if (!(key == fitKey)) {
        fitPosition = frame(pose.Rotation, FieldOfView, width > 0 ? width : 1, height > 0 ? height : 1, AreaCenter,
                            AreaSize, WidthFraction, std::clamp(TopInset, 0.f, 0.45f),
                            std::clamp(BottomInset, 0.f, 0.45f));
        fitKey = key;
    }
    pose.Position = fitPosition;
    return pose;
}

CameraPose SceneCamera::ViewPoseFor(float width, float height) const {
    CameraPose pose = PoseFor(width, height);
    // Added to the copy after the fit, so the offset never enters the cached position.
    pose.Position = pose.Position + ViewOffset;
    return pose;
}

Ray SceneCamera::ScreenPointToRay(Vec2 pixels) const {
    return ScreenPointToRay(pixels, float(Input::ScreenWidth()), float(Input::ScreenHeight()));
}

Ray SceneCamera::ScreenPointToRay(Vec2 pixels, float width, float height) const {
    return PoseFor(width, height).ScreenPointToRay(pixels, width, height);
}

Vec3 SceneCamera::WorldToScreenPoint(Vec3 world) const {
    return WorldToScreenPoint(world, float(Input::ScreenWidth()), float(Input::ScreenHeight()));
}

Vec3 SceneCamera::WorldToScreenPoint(Vec3 world, float width, float height) const {
    return PoseFor(width, height).WorldToScreenPoint(world, width, height);
}

// Goes through ViewPoseFor, so the result shifts with ViewOffset, while WorldToScreenPoint and
// ScreenPointToRay ignore it.
Vec3 SceneCamera::WorldToViewPoint(Vec3 world, float width, float height) const {
    return ViewPoseFor(width, height).WorldToScreenPoint(world, width, height);
}

}  // namespace engine
