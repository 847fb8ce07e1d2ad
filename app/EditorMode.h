#pragma once
// `burrow --editor`: the level editor over the game's window, with the
// level's dig brush swapped for the authoring brush. Builds without the
// editor (-DBURROW_EDITOR=OFF) keep this file; Open then says there is none.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Result.h"

struct SDL_Window;

class CreatorUtilityMesh;

namespace engine {
class Overlay;
class Scene;
class SceneRenderer;
class Renderer;
class EventPump;
class Editor;
}  // namespace engine

namespace burrow {

class EditorMode {
public:
    /// Opens the editor over the window whose GL context is current, drawing
    /// the components' overlays in view.
    static engine::Result<std::unique_ptr<EditorMode>> Open(engine::Scene& scene, SDL_Window* window,
                                                            engine::SceneRenderer& view);
    ~EditorMode();

    /// The game is drawn into the editor's game viewport of this renderer and
    /// the pump counts pointer positions in it (the window's loop sets this).
    void ShowGameIn(engine::Renderer* renderer, engine::EventPump* pump);
    /// After the window's events were read, before the frame: presses meant
    /// for the editor stay away from the game; a newly loaded level gets the
    /// authoring brush; the game's viewport follows the window's size.
    void BeforeFrame();
    /// The report's "editor" part: the game viewport and every panel shown,
    /// [x, y, w, h] in window pixels from the top-left, as last drawn.
    struct Report {
        std::vector<std::array<float, 4>> Panels;
        std::array<float, 4> GameViewport{};
    };
    Report LayoutReport() const;
    /// The time the next frame advances: 0 while paused, one step when asked.
    float FrameDelta(float realDelta);
    /// Draws the editor over the rendered scene (in the render hook, after the scene).
    void Draw();
    bool WantsPointer() const;
    /// Offers a raw window event (an SDL_Event*) to the editor; true when it took it.
    bool HandleEvent(const void* sdlEvent);
    engine::Editor& Get();

    struct Impl;

private:
    explicit EditorMode(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

/// Puts the authoring brush (CreatorUtilityMesh, with the same fields) in
/// place of every enabled plain dig brush, which is disabled; returns how
/// many were swapped. Levels in the editor are painted with it.
int InstallAuthoringBrush(engine::Scene& scene);

/// The cells the authoring brush would paint under the pointer, as wire
/// squares in the colour of its mode.
void DrawBrushCursor(CreatorUtilityMesh* brush, engine::Overlay& overlay);

/// Sets up an editor for this game: the brush it drives and the board-data save.
void ConfigureEditor(engine::Editor& editor);

}  // namespace burrow
