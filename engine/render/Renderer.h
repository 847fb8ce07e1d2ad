#pragma once
/// @file The OpenGL ES 3 renderer: owns the GPU meshes, textures and shaders of a
/// context and draws a DrawList into it.
///
/// A frame for the app:
/// @code
///   auto window = WindowContext::Create();           // or OffscreenContext::Create({720, 1280})
///   auto renderer = Renderer::Create(**window);
///   DrawList list;  ... fill ...
///   renderer.Value()->Render(list);                   // binds the target, clears, draws
///   renderer.Value()->Screenshot("shot.png");         // optional, before Present
///   window.Value()->Present();
/// @endcode
/// Every call needs the context current on the calling thread (one thread).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/GpuContext.h"
#include "engine/render/MeshData.h"

namespace engine {

/// What one Render call cost.
struct FrameStats {
    int DrawCalls = 0;
    int Triangles = 0;
    int Instances = 0;  ///< Placements drawn (a batch of n draws counts n).
};

class Renderer {
public:
    /// Compiles the shaders and uploads the built-in shapes. Without a font the
    /// game's default font is loaded, without a display font the game's
    /// display face; a missing font is an error.
    static Result<std::unique_ptr<Renderer>> Create(GpuContext& context, std::shared_ptr<Font> font = nullptr,
                                                    std::shared_ptr<Font> display = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Uploads a mesh. Fails when an index points past the vertices, the index
    /// count is not a multiple of three, or normals do not match the positions.
    Result<MeshHandle> CreateMesh(const MeshView& mesh);
    /// Replaces a mesh's content (board parts change often: the buffers are
    /// reused while they are big enough).
    Status UpdateMesh(MeshHandle handle, const MeshView& mesh);
    void DestroyMesh(MeshHandle handle);
    /// The mesh of a built-in shape.
    MeshHandle ShapeMesh(Shape shape) const;

    /// Uploads an RGBA picture for UI images.
    Result<TextureHandle> CreateTexture(const Image& image);
    void DestroyTexture(TextureHandle handle);

    /// Binds the context's target, clears it to the camera's background and draws
    /// the list: opaque 3D, overlay, particles and world text, then the UI.
    FrameStats Render(const DrawList& list);
    /// Reads the frame drawn last and writes it as PNG (top row first).
    Status Screenshot(const std::string& path);

    GpuContext& Context() { return context; }
    Font& TextFont() { return *font; }
    Font& FontOf(TextFace face) { return face == TextFace::Display ? *display : *font; }
    /// Drawable size of the game's picture, the UI's pixel space: the viewport
    /// when one is set, else the whole target.
    PixelSize ScreenSize() const;
    /// Draws the game into this part of the target (drawable pixels from the
    /// bottom-left corner) and fills the rest with Surround: the editor keeps
    /// its panels beside the game. An empty rectangle means the whole target.
    struct ViewportRect {
        int X = 0, Y = 0, Width = 0, Height = 0;
        bool Empty() const { return Width <= 0 || Height <= 0; }
    };
    void SetViewport(ViewportRect rect) { viewport = rect; }
    ViewportRect Viewport() const { return viewport; }
    Color Surround{0.11f, 0.12f, 0.13f, 1};
    /// GL_RENDERER and GL_VERSION, for logs.
    std::string DeviceName() const;

private:
    struct Impl;
    Renderer(GpuContext& context, std::shared_ptr<Font> font, std::shared_ptr<Font> display);
    GpuContext& context;
    std::shared_ptr<Font> font, display;
    std::unique_ptr<Impl> impl;
    ViewportRect viewport;
};

}  // namespace engine
