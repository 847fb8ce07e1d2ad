#pragma once
/// @file The scene side of the renderer: each frame it walks the scene's
/// cameras, mesh renderers, shape and figure renderers and live particle
/// effects and fills a DrawList, keeping the GPU copies of meshes in step
/// with their content versions.
///
/// For the app:
/// @code
///   SceneRenderer view(*renderer);
///   scene.RenderHook = [&] { view.Draw(scene); };   // then present the context
/// @endcode

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Overlay.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace ui {
struct ScreenRect;
}
class Scene;
class Mesh;
class GameObject;

class SceneRenderer {
public:
    explicit SceneRenderer(Renderer& renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Look of the world, not carried by scene components.
    Color Background{0.55f, 0.78f, 0.95f, 1};
    DirectionalLight Sun;
    Color Ambient{0.42f, 0.42f, 0.47f, 1};
    /// World units per reference pixel of a text label that has no canvas above
    /// it: such a label floats in the world at its object (a crowd counter) and
    /// its FontSize times this, times the object's world scale, is its line height.
    float WorldTextUnitsPerPixel = 0.01f;
    /// Width of the light rim around characters, in pixels of a 1280 pixel tall
    /// screen (taller drawables, high-DPI ones, get a proportionally wider rim).
    float CharacterRimPixels = 1;
    /// Ask every component for its overlay shapes and draw them (the editor).
    bool DrawOverlay = false;
    /// Extra contributions, called at the end of Fill in order: the UI toolkit
    /// adds its widgets here, the editor its gizmos.
    std::vector<std::function<void(const Scene&, DrawList&)>> Contributors;

    /// Clears list and fills it from the scene. Without a main camera the view
    /// keeps the list's default camera.
    void Fill(const Scene& scene, DrawList& list);
    /// Fill into the view's own list, then Renderer::Render. The caller presents.
    FrameStats Draw(const Scene& scene);
    /// The list of the last Draw (tests, screenshots).
    const DrawList& LastList() const { return list; }
    /// Meshes with a GPU copy at the moment.
    size_t CachedMeshCount() const { return meshes.size(); }

    /// Renders the scene once offscreen at width x height and writes a PNG: the
    /// headless runner's screenshot. configure may set the look and contributors
    /// of the temporary view. Fails with the reason (no EGL device, file not
    /// writable) and leaves the scene untouched.
    static Status Screenshot(const Scene& scene, int width, int height, const std::string& path,
                             const std::function<void(SceneRenderer&)>& configure = {});

private:
    struct CachedMesh {
        std::weak_ptr<Mesh> Source;
        MeshHandle Handle;
        uint64_t Version = 0;
        long SeenInFill = 0;
    };
    // Scenery under a StaticShapes, joined: what it was built from, and its meshes.
    struct StaticEntry {
        Shape Kind;
        Mat4 World;
        Material Surface;
        bool operator==(const StaticEntry& o) const {
            return Kind == o.Kind && Surface == o.Surface && std::equal(std::begin(World.m), std::end(World.m), o.World.m);
        }
    };
    struct StaticBake {
        std::vector<StaticEntry> Source;
        std::vector<MeshDraw> Draws;
        long SeenInFill = 0;
    };
    MeshHandle gpuMesh(const std::shared_ptr<Mesh>& mesh);
    void walk(const GameObject* object, DrawList& out, bool inCanvas, Color dim, bool joined = false);
    void appendStatic(const GameObject* root, bool seenFromAbove, DrawList& out);
    void appendBadges(DrawList& out);
    static void appendShield(std::vector<UiElement>& out, const ui::ScreenRect& r, Color fill, float sx, float sy);
    TextureHandle sprite(const std::string& name);

    Renderer& renderer;
    DrawList list;
    Overlay overlay;
    std::unordered_map<const Mesh*, CachedMesh> meshes;
    std::unordered_map<const GameObject*, StaticBake> statics;
    std::vector<StaticEntry> staticScratch;
    std::unordered_map<std::string, TextureHandle> sprites;  // 0: failed to load (reported once)
    float uiScaleX = 1, uiScaleY = 1;                        // drawable pixels per input pixel
    long fillCount = 0;
    std::unordered_set<const void*> badgeLabels;  // texts a badge draws
};

}  // namespace engine
