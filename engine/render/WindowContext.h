#pragma once
/// @file A resizable, high-DPI aware SDL2 window with an OpenGL ES 3.0 context.

#include <memory>
#include <string>

#include "engine/render/GpuContext.h"

struct SDL_Window;

namespace engine {

/// Options of the game window. Width and Height are in screen points (the
/// drawable may have more pixels on a high-DPI display). Limits: 1..16384.
struct WindowOptions {
    std::string Title = "Burrow Brawl";
    int Width = 720;
    int Height = 1280;
    bool Resizable = true;
    bool VSync = true;
    int Samples = 4;      ///< Multisampling of the window's back buffer; 0 turns it off.
    bool Hidden = false;  ///< Create without showing (tests under a virtual display).
    /// Cover the usable area of the display it opens on instead (the editor);
    /// Width and Height are the fallback when the display's size is unknown.
    bool FillScreen = false;
};

class WindowContext final : public GpuContext {
public:
    /// Opens the window. Fails with "no display: ..." when SDL finds no video
    /// device (no X server, no Wayland), so the caller can fall back to offscreen.
    static Result<std::unique_ptr<WindowContext>> Create(const WindowOptions& options = {});
    ~WindowContext() override;

    PixelSize DrawableSize() const override;
    void BindTarget() override;
    void Present() override;
    Image ReadPixels() override;
    bool IsOffscreen() const override { return false; }

    /// The refresh rate of the display the window is on, in Hz; 0 when unknown.
    int RefreshRate() const;
    /// Whether the window is out of sight: minimised or hidden.
    bool OutOfSight() const;
    /// Window size in screen points (what SDL's mouse events count in).
    PixelSize WindowSize() const;
    /// The SDL window, for the app's event handling (window id, title).
    SDL_Window* NativeWindow() const { return window; }

private:
    WindowContext() = default;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;  // SDL_GLContext
};

}  // namespace engine
