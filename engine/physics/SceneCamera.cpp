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
}

namespace engine {

namespace {
std::vector<Ref<SceneCamera>>& cameras() {
    static std::vector<Ref<SceneCamera>> list;
    return list;
}

// Half the view's extent at one unit in front of the camera.
void halfExtents(const SceneCamera& c, float width, float height, float& hx, float& hy) {
    float fov = std::clamp(c.FieldOfView, 1.f, 179.f);
    hy = std::tan(fov * 3.14159265358979f / 360.f);
    float aspect = height > 0 && width > 0 ? width / height : 1.f;
    hx = hy * aspect;
}
}  // namespace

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
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (SceneCamera* c = it->Get(); c && c->IsMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

Ray SceneCamera::ScreenPointToRay(Vec2 pixels) const {
    return ScreenPointToRay(pixels, float(Input::ScreenWidth()), float(Input::ScreenHeight()));
}

Ray SceneCamera::ScreenPointToRay(Vec2 pixels, float width, float height) const {
    float hx, hy;
    halfExtents(*this, width, height, hx, hy);
    float nx = width > 0 ? pixels.x / width * 2 - 1 : 0;
    float ny = height > 0 ? pixels.y / height * 2 - 1 : 0;
    Vec3 local{nx * hx, ny * hy, 1};
    const Transform* t = transform();
    Quat r = t->Rotation().Normalized();
    float nearZ = NearClipPlane > 0 ? NearClipPlane : 0.01f;
    return Ray(t->Position() + r * (local * nearZ), r * local);
}

Vec3 SceneCamera::WorldToScreenPoint(Vec3 world) const {
    return WorldToScreenPoint(world, float(Input::ScreenWidth()), float(Input::ScreenHeight()));
}

Vec3 SceneCamera::WorldToScreenPoint(Vec3 world, float width, float height) const {
    float hx, hy;
    halfExtents(*this, width, height, hx, hy);
    const Transform* t = transform();
    Vec3 local = t->Rotation().Normalized().Inverse() * (world - t->Position());
    float z = std::fabs(local.z) < 1e-12f ? 1e-12f : local.z;
    float nx = local.x / z / hx, ny = local.y / z / hy;
    return {(nx * 0.5f + 0.5f) * width, (ny * 0.5f + 0.5f) * height, local.z};
}

}  // namespace engine
