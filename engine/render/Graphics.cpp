#include "engine/render/Graphics.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Lives inside one scene's frame-end hooks: it expires with that scene, so a
// new scene (a new test, a restarted run) can tell even when it reuses the old
// scene's address and frame numbers.
struct SceneToken {};
}  // namespace

std::vector<Graphics::Request>& Graphics::requests() {
    static std::vector<Request> list;
    return list;
}

std::weak_ptr<void>& Graphics::sceneToken() {
    static std::weak_ptr<void> token;
    return token;
}

bool Graphics::stale() {
    Scene* now = Scene::Current();
    auto& token = sceneToken();
    // The clock restarts with Time::Reset: a frame number equal to or below the
    // recorded one may belong to an earlier run, so the scene decides too.
    bool sameScene = now == scene && (now == nullptr || !token.expired());
    return !sameScene || frame != Time::FrameCount();
}

void Graphics::stamp() {
    Scene* now = Scene::Current();
    auto& token = sceneToken();
    if (now && (now != scene || token.expired())) {
        auto t = std::make_shared<SceneToken>();
        token = t;
        now->FrameEndHooks.push_back([t] {});
    }
    if (!now) token.reset();
    scene = now;
    frame = Time::FrameCount();
}

void Graphics::DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, Color color, std::span<const Mat4> placements) {
    auto& list = requests();
    // Requests last one frame: a frame nobody rendered must not pile up.
    if (stale()) {
        list.clear();
        stamp();
    }
    if (!mesh || placements.empty()) return;
    list.push_back({mesh, color, std::vector<Mat4>(placements.begin(), placements.end())});
}

const std::vector<Graphics::Request>& Graphics::Pending() {
    auto& list = requests();
    if (stale()) list.clear();
    return list;
}

void Graphics::Clear() { requests().clear(); }

}  // namespace engine
