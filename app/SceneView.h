#pragma once
// The game's view: a window (or an offscreen target) with the renderer, and
// the drawing of a scene into it.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/window/EventPump.h"

struct SDL_Window;

namespace engine {
class Scene;
class SceneRenderer;
class Renderer;
}

namespace burrow {

class SceneView {
public:
    /// Opens the game window (720 x 1280 points by default; the editor's
    /// covers the screen). Fails with "no display: ..." when there is none.
    static engine::Result<std::unique_ptr<SceneView>> OpenWindow(int width, int height, bool editor);
    /// An offscreen target of the given size in pixels.
    static engine::Result<std::unique_ptr<SceneView>> OpenOffscreen(int width, int height);
    ~SceneView();

    std::function<void(engine::AppEvent)> OnAppEvent;
    void PollEvents();
    /// Sleeps until the window system has news (an event for PollEvents) or
    /// timeoutMs milliseconds have passed.
    void WaitForEvents(int timeoutMs);
    /// Draws the scene as it stands (the scene's render step).
    void Draw(engine::Scene& scene);
    void Present();
    /// Frames presented so far.
    long FramesPresented() const { return presented; }
    /// The display's refresh rate in Hz (0: unknown, or offscreen).
    int RefreshRate() const;
    /// Minimised or hidden (never offscreen).
    bool OutOfSight() const;
    engine::Status Screenshot(const std::string& path);
    /// The window (null offscreen) and the scene drawer, for the editor.
    SDL_Window* NativeWindow() const;
    engine::SceneRenderer& Drawer();
    engine::Renderer& GetRenderer();
    engine::EventPump* Events();

public:
    struct Impl;

private:
    explicit SceneView(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
    long presented = 0;
};

/// Renders the scene once offscreen and writes it as PNG.
engine::Status RenderScreenshot(engine::Scene& scene, int width, int height, const std::string& path);

}  // namespace burrow
