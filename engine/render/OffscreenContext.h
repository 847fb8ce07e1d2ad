#pragma once
/// @file Offscreen drawing through EGL without any window system (Mesa's
/// surfaceless platform, else an EGL device): screenshots, tests, benchmarks.

#include <memory>

#include "engine/render/GpuContext.h"

namespace engine {

/// Options of an offscreen target. Limits: 1 <= Width, Height <= 8192; Samples 0 or 2..8.
struct OffscreenOptions {
    int Width = 720;
    int Height = 1280;
    int Samples = 0;  ///< Multisampling; 0 draws straight into the read-back framebuffer.
};

class OffscreenContext final : public GpuContext {
public:
    /// Creates an EGL display and an OpenGL ES 3.0 context and a framebuffer of the
    /// given size. Fails with "no EGL display: ..." when no GPU path is available.
    static Result<std::unique_ptr<OffscreenContext>> Create(const OffscreenOptions& options = {});
    ~OffscreenContext() override;

    PixelSize DrawableSize() const override { return size; }
    void BindTarget() override;
    void Present() override;
    Image ReadPixels() override;
    bool IsOffscreen() const override { return true; }

    /// Changes the framebuffer size (keeps the context and every GPU resource).
    Status Resize(int width, int height);

private:
    OffscreenContext() = default;
    Status makeFramebuffers();
    void freeFramebuffers();

    void* display = nullptr;  // EGLDisplay
    void* context = nullptr;  // EGLContext
    PixelSize size;
    int samples = 0;
    unsigned fbo = 0, colour = 0, depth = 0;        // the target read back (single-sampled)
    unsigned msFbo = 0, msColour = 0, msDepth = 0;  // drawn into when multisampling
    bool resolved = false;
};

}  // namespace engine
