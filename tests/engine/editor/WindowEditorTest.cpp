// The editor in a real window over a shipped level (needs a display, e.g.
// xvfb-run): the game draws in its viewport, the UI beside it with GL ES 3,
// the overlay shows, and a screenshot is written when BURROW_EDITOR_SHOT
// names a file.
#include <SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/EditorMode.h"
#include "crowds/CharacterCell.h"
#include "digging/CreatorUtilityMesh.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/editor/Editor.h"
#include "engine/input/Input.h"
#include "engine/input/SceneInput.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/WindowContext.h"
#include "engine/window/EventPump.h"
#include "tests/engine/editor/EditorProbe.h"

using namespace engine;

// Two phases share one scene and window: a scripted 90-frame run draws, paints and may save a
// screenshot, then single presses check which side gets the pointer. The second phase reuses the
// viewport rectangle and the layout left by the first, so the order matters.
TEST(WindowEditorTest, DrawsOverALevelInAWindow) {
    WindowOptions options;
    options.Width = 1600;
    options.Height = 900;
    auto window = WindowContext::Create(options);
    // A machine that can't open a window skips the test, while a renderer that fails on an open
    // window is a real failure.
    if (!window) GTEST_SKIP() << window.Error();
    auto renderer = Renderer::Create(*window.Value());
    ASSERT_TRUE(renderer) << renderer.Error();
    SceneRenderer view(*renderer.Value());
    EventPump pump(window.Value()->NativeWindow());

    // Time and Input are reached through static calls, so state left by an earlier test in the
    // same process would carry into this one without the resets.
    Time::Reset();
    Input::Reset();
    Scene scene;
    LatchInputEachFrame(scene);
    ContentLoader loader(scene);
    const char* level = std::getenv("BURROW_EDITOR_LEVEL");
    // The environment variable replaces the default level. Whichever was chosen, a failed load
    // falls back to level_test, and only a second failure stops the test.
    auto t = loader.LoadTemplate(level ? level : "levels/level01");
    if (!t) t = loader.LoadTemplate("level_test");
    ASSERT_TRUE(t) << t.Error();
    ASSERT_TRUE(
        loader.LoadSceneText(R"({"objects": [{"id": "game", "components": [{"type": "GameManager"}]}]})", "game.json"));
    GameObject* instance = scene.Instantiate(t.Value());

    auto mode = burrow::EditorMode::Open(scene, window.Value()->NativeWindow(), view);
    ASSERT_TRUE(mode) << mode.Error();
    Editor& editor = mode.Value()->Get();
    // The lambda holds mode by reference and uses it during Poll, so mode has to stay alive until
    // the last Poll.
    pump.RawEvent = [&](const void* ev) { return mode.Value()->HandleEvent(ev); };  // as app/Game.cpp does
    mode.Value()->ShowGameIn(renderer.Value().get(), &pump);
    ASSERT_NE(editor.Brush(), nullptr);
    // The cast is unchecked and the assertion above proves only non-null, so this relies on the
    // brush being a CreatorUtilityMesh.
    static_cast<CreatorUtilityMesh*>(editor.Brush())->ShowBlocked = true;
    if (GameObject* board = scene.FindById("board"))
        editor.Select(board);
    else
        editor.Select(instance);

    const char* shot = std::getenv("BURROW_EDITOR_SHOT");
    // Motion and button data share a union in SDL_Event, so only the member matching the type is
    // filled. SDL_PushEvent copies the event, so the local may go out of scope.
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
    // A copy taken once. All later window positions derive from it, so the viewport must not move
    // or resize during the test.
    EditorRect v = editor.GameViewport();
    // The game view is portrait: one 900 pixels high would be about 506 wide, leaving the rest of
    // the 1600-pixel window for panels.
    ASSERT_NEAR(v.W / v.H, 9.f / 16.f, 0.01f);
    // Turns fractions of the viewport, counted from its top-left corner, into window coordinates:
    // (0.5, 0.5) is its centre.
    auto at = [&](float fx, float fy) { return Vec2{v.X + v.W * fx, v.Y + v.H * fy}; };
    Vec2 from = at(0.25f, 0.45f), to = at(0.7f, 0.45f), rest = at(0.75f, 0.55f);
    int frames = 90;
    // Frames 0 to 19 run without input. The press comes at frame 20, frame 30 is halfway with x at
    // 0.475 of the width, frame 39 is at 95% of the path, and the release at 40 lands on the end
    // point. Outside that span p runs past the ends but isn't used.
    for (int i = 0; i < frames; ++i) {
        // A blocked stroke across the board, then the cursor resting beside it.
        Vec2 p = from + (to - from) * (float(i - 20) / 20.f);
        if (i == 20) push(SDL_MOUSEBUTTONDOWN, int(from.x), int(from.y));
        if (i > 20 && i < 40) push(SDL_MOUSEMOTION, int(p.x), int(p.y));
        if (i == 40) push(SDL_MOUSEBUTTONUP, int(to.x), int(to.y));
        if (i == 50) push(SDL_MOUSEMOTION, int(rest.x), int(rest.y));
        pump.Poll();
        mode.Value()->BeforeFrame();
        // The hook captures i by reference, so it is valid only within this iteration and is set
        // again before each Frame. The editor draws after the game, and the screenshot follows
        // both and precedes Present, so it holds the complete picture.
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

    EXPECT_GT(editor.PendingEdits(), 0) << "the stroke painted cells";
    for (const EditorRect& panel : editor.PanelRects()) EXPECT_FALSE(panel.Intersects(v)) << "no panel over the game";

    // SDL's own events: a press on a panel stays with the editor, one in the
    // view reaches the game with the Play tool only.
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
    // The control panel, right of the game.
    int px = int(v.X + v.W + 100), py = 250;
    // Guards the chosen points: if the layout changes, the test stops here instead of failing
    // later as if events were routed wrongly.
    ASSERT_TRUE(editor.IsOverPanel({float(px), float(py)}));
    Vec2 inView = at(0.5f, 0.6f);
    ASSERT_FALSE(editor.IsOverPanel(inView));
    // Play is the tool that lets presses through to the game, so the panel press is tested under
    // the setting most likely to leak it.
    editor.Tool = EditorTool::Play;
    press(px, py, true);
    EXPECT_TRUE(editor.WantsPointer());
    EXPECT_FALSE(Input::PointerHeld());
    press(px, py, false);
    EXPECT_FALSE(editor.WantsPointer());
    press(int(inView.x), int(inView.y), true);
    EXPECT_FALSE(editor.WantsPointer());
    EXPECT_TRUE(Input::PointerHeld());
    // The game counts the pointer from the viewport's bottom-left corner.
    EXPECT_NEAR(Input::PointerPosition().x, v.W * 0.5f, 2);
    // The point was 0.6 down from the top, hence 0.4 up from the bottom: in a 900-high view, 540
    // becomes 360. The tolerance of 2 absorbs the truncation to whole pixels.
    EXPECT_NEAR(Input::PointerPosition().y, v.H * 0.4f, 2);
    EXPECT_EQ(Input::ScreenHeight(), int(v.H));
    // Released before the tool changes, so the Paint check starts with no button held.
    press(int(inView.x), int(inView.y), false);
    editor.Tool = EditorTool::Paint;
    press(int(inView.x), int(inView.y), true);
    EXPECT_TRUE(editor.WantsPointer());
    EXPECT_FALSE(Input::PointerHeld()) << "a press that paints is not the game's";
    press(int(inView.x), int(inView.y), false);

    // A click on a crowd, as SDL reports it, picks its cell.
    editor.Tool = EditorTool::Select;
    auto cells = scene.FindObjectsOfType<CharacterCell>();
    ASSERT_FALSE(cells.empty());
    // Two conversions: world to the game's screen, then game to window coordinates, which is what
    // SDL events carry. The check below stops the test if the cell lies outside the view.
    Vec3 s = SceneCamera::Main()->WorldToScreenPoint(cells[0]->PointPosition());
    Vec2 onCrowd = editor.GameToWindow({s.x, s.y});
    ASSERT_TRUE(v.Contains(onCrowd));
    press(int(onCrowd.x), int(onCrowd.y), true);
    press(int(onCrowd.x), int(onCrowd.y), false);
    EXPECT_EQ(editor.Selected(), cells[0]->gameObject()) << editor.StatusLine;
    EXPECT_FALSE(Input::PointerHeld());
    // Clears the scene while the editor, renderer and window still exist; the locals are destroyed
    // only afterwards, with mode before scene.
    scene.Clear(true);
}

// Keys typed into an inspector text field stay with the editor: the text
// lands in the field, space does not pause, Escape leaves the field and does
// not reach the game; once no field has the keyboard, the game gets keys again.
TEST(WindowEditorTest, TypingInAFieldStaysWithTheEditor) {
    WindowOptions options;
    options.Width = 1000;
    options.Height = 1000;
    auto window = WindowContext::Create(options);
    if (!window) GTEST_SKIP() << window.Error();
    auto renderer = Renderer::Create(*window.Value());
    ASSERT_TRUE(renderer) << renderer.Error();
    SceneRenderer view(*renderer.Value());
    EventPump pump(window.Value()->NativeWindow());
    int quits = 0;
    // The comparison adds 1 for a quit and 0 for other app events.
    pump.OnAppEvent = [&](AppEvent e) { quits += e == AppEvent::Quit; };

    Time::Reset();
    Input::Reset();
    Scene scene;
    LatchInputEachFrame(scene);
    GameObject* o = scene.CreateObject("probe");
    auto* probe = o->AddComponent<EditorProbe>();
    auto mode = burrow::EditorMode::Open(scene, window.Value()->NativeWindow(), view);
    ASSERT_TRUE(mode) << mode.Error();
    Editor& editor = mode.Value()->Get();
    // As the game's window loop sets it up (app/Game.cpp), but with Escape
    // quitting, to see which Escape reaches the pump.
    pump.RawEvent = [&](const void* ev) { return mode.Value()->HandleEvent(ev); };
    // The field looked up below belongs to this object's inspector, so the object is selected
    // before any frame is drawn.
    editor.Select(o);
    Uint32 id = SDL_GetWindowID(window.Value()->NativeWindow());

    auto frame = [&] {
        pump.Poll();
        mode.Value()->BeforeFrame();
        scene.RenderHook = [&] {
            view.Draw(scene);
            mode.Value()->Draw();
        };
        scene.Frame(mode.Value()->FrameDelta(1.f / 60.f));
        window.Value()->Present();
    };
    // Mimics a real keystroke: key down, plus a separate text event when the key yields text, then
    // key up one frame later. Escape passes null because it types nothing.
    auto key = [&](SDL_Keycode sym, SDL_Scancode code, const char* text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = id;
            SDL_strlcpy(t.text.text, text, sizeof t.text.text);
            SDL_PushEvent(&t);
        }
        frame();
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        frame();
    };
    // Lets the editor draw a few frames before the field's position is asked for.
    for (int i = 0; i < 3; ++i) frame();
    Vec2 at;
    ASSERT_TRUE(editor.WidgetCenter(probe, "S", at));
    // The UI reads the pointer's place from the window system, not from the events.
    SDL_SetWindowInputFocus(window.Value()->NativeWindow());
    SDL_WarpMouseInWindow(window.Value()->NativeWindow(), int(at.x), int(at.y));
    // Gives the UI frames to notice the moved cursor before the button goes down.
    for (int i = 0; i < 3; ++i) frame();
    // Press and release each get their own frame; together they click the field and give it the
    // keyboard.
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
        SDL_PushEvent(&e);
        frame();
        EXPECT_FALSE(Input::PointerHeld()) << "a click on a panel is not a press for the game";
    }
    frame();
    key(SDLK_a, SDL_SCANCODE_A, "a");
    key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
    key(SDLK_b, SDL_SCANCODE_B, "b");
    // The exact match shows that the field began empty and that the key and text events together
    // enter each character once.
    EXPECT_EQ(probe->S, "a b");
    EXPECT_FALSE(editor.Paused) << "space typed into a field does not pause";
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr);
    EXPECT_EQ(quits, 0) << "Escape in a field stays with the editor";
    // One more frame after Escape has left the field, before the same keys are tried again with
    // the opposite results expected.
    frame();

    key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
    EXPECT_TRUE(editor.Paused) << "outside a field space pauses";
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr);
    // Exactly one: the earlier Escape added nothing, and the key's down and up together count
    // once.
    EXPECT_EQ(quits, 1) << "outside a field the pump sees Escape (the game turns its quit off in editor mode)";
    scene.Clear(true);
}
