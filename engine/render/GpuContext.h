#pragma once
/// @file The place the renderer draws into: a window (SDL2) or an offscreen
/// framebuffer (EGL surfaceless). Both give an OpenGL ES 3.0 context; every
/// drawing call is shared, only binding and presenting differ.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/GpuError.h"
#include "engine/render/Image.h"

namespace engine {

/// Size in pixels.
struct PixelSize {
    int Width = 0, Height = 0;
    bool operator==(const PixelSize&) const = default;
};

class GpuContext {
public:
    virtual ~GpuContext() = default;
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    /// Size of the drawing surface in pixels. For a high-DPI window this is larger
    /// than the window's size in screen points; viewport, UI and hit-testing use it.
    virtual PixelSize DrawableSize() const = 0;
    /// Makes the context current and binds its framebuffer with the viewport over
    /// the whole drawable. Call once before drawing a frame.
    virtual void BindTarget() = 0;
    /// Shows the frame (window: swap buffers; offscreen: resolves multisampling).
    virtual void Present() = 0;
    /// Pixels of the last drawn frame, top row first (as an image file stores them).
    /// Call after drawing and before Present for a window, any time offscreen.
    virtual Image ReadPixels() = 0;
    /// Whether this draws into an offscreen framebuffer.
    virtual bool IsOffscreen() const = 0;
    /// Waits until every submitted command has run (frame timing, benchmarks).
    void Finish();

protected:
    GpuContext() = default;
};

/// Reads the framebuffer currently bound for reading into an image with the top
/// row first. Shared by both backends.
Image ReadBoundPixels(PixelSize size);

}  // namespace engine
