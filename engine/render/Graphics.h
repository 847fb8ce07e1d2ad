#pragma once
/// @file Immediate draw requests from game code: a mesh at one or many
/// placements, drawn in the current frame only (the next render picks them up).
/// No GPU is needed to call these; without a renderer (headless runs) the
/// requests of a frame are dropped when the next frame's first request comes.
/// Requests belong to the frame and the scene they were made in: a new scene
/// or a restarted clock (Time::Reset) never sees an earlier run's requests.
/// (The first request in a scene adds a no-op frame-end hook to it that marks
/// the scene's lifetime; so make requests from steps, not from frame-end hooks.)

#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Mesh;
class Scene;

class Graphics {
public:
    struct Request {
        std::shared_ptr<Mesh> Source;
        ::engine::Color Color;
        std::vector<Mat4> Placements;
    };

    /// Draws mesh at every placement in one instanced draw call this frame.
    static void DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, Color color, std::span<const Mat4> placements);
    static void DrawMesh(const std::shared_ptr<Mesh>& mesh, Color color, const Mat4& placement) {
        DrawMeshInstanced(mesh, color, std::span<const Mat4>(&placement, 1));
    }
    /// Requests made in the current frame (Time::FrameCount()) of the current scene.
    static const std::vector<Request>& Pending();
    /// Called by the renderer after it drew them.
    static void Clear();

private:
    static std::vector<Request>& requests();
    static std::weak_ptr<void>& sceneToken();
    static bool stale();
    static void stamp();
    static inline long frame = -1;
    static inline const Scene* scene = nullptr;
};

}  // namespace engine
