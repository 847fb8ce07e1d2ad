#include "engine/render/Graphics.h"

#include "engine/core/Time.h"

namespace engine {

std::vector<Graphics::Request>& Graphics::requests() {
    static std::vector<Request> list;
    return list;
}

void Graphics::DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, Color color, std::span<const Mat4> placements) {
    auto& list = requests();
    // Requests last one frame: a frame nobody rendered must not pile up.
    if (frame != Time::FrameCount()) {
        list.clear();
        frame = Time::FrameCount();
    }
    if (!mesh || placements.empty()) return;
    list.push_back({mesh, color, std::vector<Mat4>(placements.begin(), placements.end())});
}

const std::vector<Graphics::Request>& Graphics::Pending() {
    auto& list = requests();
    if (frame != Time::FrameCount()) list.clear();
    return list;
}

void Graphics::Clear() { requests().clear(); }

}  // namespace engine
