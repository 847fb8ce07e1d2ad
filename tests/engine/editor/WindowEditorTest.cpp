// The editor in a real window over a shipped level (needs a display, e.g.
// xvfb-run): the UI draws with GL ES 3 over the scene, the overlay shows, and
// a screenshot is written when BURROW_EDITOR_SHOT names a file.
#include <SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/EditorMode.h"
#include "digging/CreatorUtilityMesh.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/editor/Editor.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/WindowContext.h"
#include "engine/window/EventPump.h"

using namespace engine;

TEST(WindowEditorTest, DrawsOverALevelInAWindow) {
    WindowOptions options;
    options.Width = 720;
    options.Height = 1280;
    auto window = WindowContext::Create(options);
    if (!window) GTEST_SKIP() << window.Error();
    auto renderer = Renderer::Create(*window.Value());
    ASSERT_TRUE(renderer) << renderer.Error();
    SceneRenderer view(*renderer.Value());
    EventPump pump(window.Value()->NativeWindow());

    Time::Reset();
    Input::Reset();
    Scene scene;
    ContentLoader loader(scene);
    const char* level = std::getenv("BURROW_EDITOR_LEVEL");
    auto t = loader.LoadTemplate(level ? level : "levels/level01");
    if (!t) t = loader.LoadTemplate("level_test");
    ASSERT_TRUE(t) << t.Error();
    ASSERT_TRUE(
        loader.LoadSceneText(R"({"objects": [{"id": "game", "components": [{"type": "GameManager"}]}]})", "game.json"));
    GameObject* instance = scene.Instantiate(t.Value());

    auto mode = burrow::EditorMode::Open(scene, window.Value()->NativeWindow(), view);
    ASSERT_TRUE(mode) << mode.Error();
    Editor& editor = mode.Value()->Get();
    ASSERT_NE(editor.Brush(), nullptr);
    static_cast<CreatorUtilityMesh*>(editor.Brush())->ShowBlocked = true;
    if (GameObject* board = scene.FindById("board"))
        editor.Select(board);
    else
        editor.Select(instance);

    const char* shot = std::getenv("BURROW_EDITOR_SHOT");
    auto push = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        Uint32 id = SDL_GetWindowID(window.Value()->NativeWindow());
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    ASSERT_TRUE(editor.SetBrushMode("Block"));
    ASSERT_TRUE(editor.SetBrushRadius(3));
    int frames = 90;
    for (int i = 0; i < frames; ++i) {
        // A blocked stroke across the board, then the cursor resting beside it.
        if (i == 20) push(SDL_MOUSEBUTTONDOWN, 200, 520);
        if (i > 20 && i < 40) push(SDL_MOUSEMOTION, 200 + (i - 20) * 12, 520);
        if (i == 40) push(SDL_MOUSEBUTTONUP, 440, 520);
        if (i == 50) push(SDL_MOUSEMOTION, 470, 640);
        pump.Poll();
        mode.Value()->BeforeFrame();
        scene.RenderHook = [&] {
            view.Draw(scene);
            mode.Value()->Draw();
            if (shot && i == frames - 1) {
                Status s = renderer.Value()->Screenshot(shot);
                EXPECT_TRUE(s) << s.Error();
            }
        };
        scene.Frame(mode.Value()->FrameDelta(1.f / 60.f));
        window.Value()->Present();
    }
    EXPECT_FALSE(view.LastList().DebugSpheres.empty()) << "the blocked cells and the selection in the overlay";

    // SDL's own events: a press on a panel stays with the editor, one in the
    // open reaches the game.
    auto press = [&](int x, int y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window.Value()->NativeWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        pump.Poll();
        mode.Value()->BeforeFrame();
        scene.RenderHook = [&] {
            view.Draw(scene);
            mode.Value()->Draw();
        };
        scene.Frame(1.f / 60.f);
        window.Value()->Present();
    };
    ASSERT_TRUE(editor.IsOverPanel({100, 100}));
    press(100, 100, true);
    EXPECT_TRUE(editor.WantsPointer());
    EXPECT_FALSE(Input::PointerHeld());
    press(100, 100, false);
    EXPECT_FALSE(editor.WantsPointer());
    ASSERT_FALSE(editor.IsOverPanel({360, 500}));
    press(360, 500, true);
    EXPECT_FALSE(editor.WantsPointer());
    EXPECT_TRUE(Input::PointerHeld());
    press(360, 500, false);
    scene.Clear(true);
}
