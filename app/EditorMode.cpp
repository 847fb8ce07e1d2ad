/*
 * Ties the level editor to the game's scene, window and dig board. Open creates the editor, fills
 * its hooks through ConfigureEditor and swaps in the authoring brush; after that BeforeFrame runs
 * ahead of each frame to carry out a requested grading, place the game's viewport, route the
 * pointer and repeat the brush swap after a reload. The hooks share one BoardPainter and one flag
 * for the dug overlay. Without BURROW_HAS_EDITOR the class shrinks to stubs and Open fails, while
 * the brush swap and cursor functions stay available.
 */
#include "app/EditorMode.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/EditorTools.h"
#include "app/LevelsCommand.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/BoardSaverSeter.h"
#include "digging/CreatorUtilityMesh.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/Renderer.h"
#include "engine/window/EventPump.h"
#include "flow/DragHint.h"
#include "flow/GameManager.h"
#if defined(BURROW_HAS_EDITOR)
#include "engine/editor/Editor.h"
#endif

namespace burrow {

int InstallAuthoringBrush(engine::Scene& scene) {
    int swapped = 0;
    for (DrowPatchController* plain : scene.FindObjectsOfType<DrowPatchController>()) {
        // Authoring brushes derive from the plain type, so the cast keeps them from being swapped
        // again. Brushes already replaced are disabled and skipped as well, so a second call on
        // the same scene returns 0.
        if (dynamic_cast<CreatorUtilityMesh*>(plain) || !plain->Enabled) continue;
        auto* brush = plain->gameObject()->AddComponent<CreatorUtilityMesh>();
        brush->PixelSize = plain->PixelSize;
        brush->Resolution = plain->Resolution;
        brush->TestNode = plain->TestNode;
        brush->RenderTransform = plain->RenderTransform;
        brush->DigParticles = plain->DigParticles;
        // The plain brush stays (disabled) so the level saves as it was authored.
        plain->Enabled = false;
        // Code that reaches the brush through Instance must get the enabled one. If several are
        // swapped, the last one holds Instance.
        DrowPatchController::Instance = brush;
        ++swapped;
    }
    return swapped;
}

void DrawBrushCursor(CreatorUtilityMesh* brush, engine::Overlay& overlay) {
    using namespace engine;
    if (!brush || !brush->TestNode || !brush->RenderTransform) return;
    SceneCamera* camera = SceneCamera::Main();
    if (!camera) return;
    RaycastHit hit;
    // Only the Ground layer is tested, so objects standing on the board do not stop the ray. Off
    // the ground, no cursor is drawn.
    if (!Physics::Raycast(camera->ScreenPointToRay(Input::PointerPosition()), hit, Infinity, Layers::GetMask("Ground")))
        return;
    // The cells the disc would reach, where the brush puts them.
    GridPoint c = brush->CalculatePoint(hit.Point);
    // Cell (i, j) is drawn at o + s * (i, j) on x and z, so s is the size of one cell. With o.x =
    // 2 and s.x = 0.5, cell 6 lies at x = 5.
    Vec3 o = brush->RenderTransform->transform()->Position();
    Vec3 s = brush->RenderTransform->transform()->LocalScale();
    static const Color tints[] = {
        {0.2f, 1, 0.3f, 1}, {1, 0.2f, 0.2f, 1}, {1, 0.6f, 0.1f, 1}, {0.3f, 0.6f, 1, 1}, {0.8f, 0.3f, 1, 1}};
    // The mode's number indexes the tints, so their order must follow the enum's. A mode outside 0
    // to 4 is drawn white.
    int mode = int(brush->curentDrow);
    overlay.CurrentColor = mode >= 0 && mode < 5 ? tints[mode] : Color::White();
    long long r = brush->PixelSize, r2 = r * r;
    // The test is strict, so the rim is left out: size 1 marks just the centre cell, and size 2
    // marks a 3 by 3 block, since 1 + 1 < 4 but 2 * 2 is not.
    for (long long i = c.x - r; i <= c.x + r; ++i)
        for (long long j = c.y - r; j <= c.y + r; ++j)
            if ((c.x - i) * (c.x - i) + (c.y - j) * (c.y - j) < r2)
                overlay.DrawWireCube({o.x + s.x * float(i), 0.5f, o.z + s.z * float(j)}, {s.x, 1, s.z});
}

#if defined(BURROW_HAS_EDITOR)

namespace {
// The editor's Grade button asked for a grade of the level as it stands.
bool gradeAsked = false;
}  // namespace

void ConfigureEditor(engine::Editor& editor) {
    // The editor is given the component and its fields as strings, so renaming curentDrow or
    // PixelSize means changing them here too.
    engine::EditorBrush brush{"CreatorUtilityMesh", "curentDrow", "PixelSize", 16, {"Block", "EraseBlock"}, "Drow"};
    editor.SetBrush(brush);
    editor.SaveCommands = {{"BoardSaverSeter", "Save"}};
    // The hooks keep this raw pointer and are stored in the editor itself, so the Editor object
    // must stay at one address. EditorMode holds it by unique_ptr, and moving that does not move
    // the object.
    engine::Editor* e = &editor;
    // Shared pointers, because several hooks need the same painter and the same flag after this
    // function has returned.
    auto painter = std::make_shared<BoardPainter>(editor);
    auto dugShown = std::make_shared<bool>(false);
    engine::EditorGame& game = editor.Game;
    game.Pick = [e](engine::Vec2 p) { return PickObjects(e->GetScene(), p); };
    game.Paint = [painter](engine::Vec2 p, bool first) { painter->Paint(p, first); };
    game.PaintEnd = [painter] { painter->End(); };
    game.PaintedCells = [painter] { return painter->PaintedCells(); };
    // The board's save writes what was painted, not what the board or play did to it.
    game.Saving = [e, painter](const engine::EditorSaveCommand& c) {
        if (c.Component != "BoardSaverSeter") return;
        // The null check matters: a saver without a board would otherwise match a painter that has
        // none.
        for (BoardSaverSeter* saver : e->GetScene().FindObjectsOfType<BoardSaverSeter>())
            if (saver->Nodes.Get() && saver->Nodes.Get() == painter->Board()) saver->Painted = painter->Painted();
    };
    game.Saved = [painter](const engine::EditorSaveCommand& c) {
        if (c.Component == "BoardSaverSeter") painter->Saved();
    };
    game.Waiting = [] { return GameManager::Instance && GameManager::Instance->WaitsForStart(); };
    // The start screen's finger would cover the cells being painted.
    struct HintHider {
        // Refs are looked up at each use instead of keeping raw pointers, because a restart
        // replaces the scene's objects between calls.
        engine::Ref<DragHint> hint;
        // Holds only a hint that this hook switched off, so a hint that was already inactive is
        // not switched on when painting ends.
        engine::Ref<engine::GameObject> hidden;
        long lastLook = -1000;
    };
    game.Painting = [e, hider = std::make_shared<HintHider>()](bool painting) {
        if (!painting) {
            if (engine::GameObject* g = hider->hidden.Get()) g->SetActive(true);
            hider->hidden = nullptr;
            return;
        }
        long frame = engine::Time::FrameCount();
        // While no hint is known, the scene is searched at most once in 30 frames: after a search
        // at frame 100 the next is at 130. The second test catches a frame counter that has
        // started again.
        if (!hider->hint && (frame - hider->lastLook >= 30 || frame < hider->lastLook)) {
            hider->lastLook = frame;
            auto found = e->GetScene().FindObjectsOfType<DragHint>();
            if (!found.empty()) hider->hint = found.front();
        }
        if (DragHint* h = hider->hint.Get(); h && h->gameObject()->ActiveSelf()) {
            h->gameObject()->SetActive(false);
            hider->hidden = h->gameObject();
        }
    };
    game.Outline = OutlineSelection;
    game.ShowOverlays = [e, dugShown](bool blocked, bool dug) {
        // The cast relies on SetBrush above naming CreatorUtilityMesh as the brush type. Brush()
        // may give null, for instance until a reloaded level has been swapped.
        if (auto* b = static_cast<CreatorUtilityMesh*>(e->Brush())) b->ShowBlocked = blocked;
        *dugShown = dug;
    };
    game.CrowdSize = CrowdSizeOf;
    game.SetCrowdSize = [e](engine::GameObject* cell, int size) {
        CrowdResize r = ResizeCrowd(e->GetScene(), cell, size);
        return engine::EditorGame::CrowdChange{r.Done, r.Copy, r.Count, r.Error};
    };
    game.NewLevel = [e] { return MakeNewLevel(*e, e->GetScene()); };
    game.PlayFromHere = PlayLevelFromHere;
    // Graded before the next frame, outside the frame that drew the button.
    game.Grade = [] { gradeAsked = true; };
    editor.OverlayHooks.push_back([e, dugShown](engine::Overlay& o) {
        auto* b = static_cast<CreatorUtilityMesh*>(e->Brush());
        // The null check guards the two fields read here; DrawBrushCursor checks its brush itself.
        if (b && *dugShown) BoardPainter::DrawDug(b->TestNode.Get(), b->RenderTransform.Get(), o);
        if (e->Tool == engine::EditorTool::Paint && !e->PointerOverPanel()) DrawBrushCursor(b, o);
    });
}

struct EditorMode::Impl {
    engine::Scene* scene = nullptr;
    std::unique_ptr<engine::Editor> editor;
    // Far enough in the past that the first BeforeFrame checks at once, even at frame 0.
    long lastBrushCheck = -1000;
    // The renderer and the pump are not owned and stay null until ShowGameIn. They must outlive
    // the EditorMode, whose destructor still calls them.
    engine::Renderer* renderer = nullptr;
    engine::EventPump* pump = nullptr;
};

EditorMode::EditorMode(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Puts both viewports back to their default, so drawing and pointer positions no longer follow the
// editor's layout.
EditorMode::~EditorMode() {
    if (impl->renderer) impl->renderer->SetViewport({});
    if (impl->pump) impl->pump->SetViewport({});
}

engine::Result<std::unique_ptr<EditorMode>> EditorMode::Open(engine::Scene& scene, SDL_Window* window,
                                                             engine::SceneRenderer& view) {
    // The app hands the editor every window event first (EventPump::RawEvent).
    auto editor = engine::Editor::Create(scene, window, false);
    if (!editor) return engine::Result<std::unique_ptr<EditorMode>>::Fail(editor.Error());
    auto impl = std::make_unique<Impl>();
    impl->scene = &scene;
    impl->editor = std::move(editor.Value());
    ConfigureEditor(*impl->editor);
    impl->editor->AttachView(view);
    InstallAuthoringBrush(scene);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<EditorMode>(new EditorMode(std::move(impl)));
}

void EditorMode::ShowGameIn(engine::Renderer* renderer, engine::EventPump* pump) {
    impl->renderer = renderer;
    impl->pump = pump;
    // Run once right away so that the viewport is set before the first frame is drawn.
    BeforeFrame();
}

void EditorMode::BeforeFrame() {
    engine::Editor& e = *impl->editor;
    if (gradeAsked) {
        // Cleared before the grading, so one press of the button gives one run.
        gradeAsked = false;
        // hardware_concurrency may return 0 when the count is unknown; max turns that into 1.
        e.GradeLines = GradeLiveLevel(e.GetScene(), int(std::max(1u, std::thread::hardware_concurrency())));
        e.StatusLine = e.GradeLines.empty() ? "" : e.GradeLines[0];
    }
    // The game's viewport in drawable pixels from the bottom-left corner.
    engine::EditorRect v = e.GameViewport();
    float s = e.PixelScale(), h = e.DisplaySize().y;
    // The editor measures y down from the top, the viewport up from the bottom. With a display
    // height of 800, v.Y = 50, v.H = 600 and a scale of 2, y is (800 - 50 - 600) * 2 = 300.
    int x = int(std::lround(v.X * s)), y = int(std::lround((h - v.Y - v.H) * s));
    int w = int(std::lround(v.W * s)), vh = int(std::lround(v.H * s));
    if (impl->renderer) impl->renderer->SetViewport({x, y, w, vh});
    if (impl->pump) impl->pump->SetViewport({x, y, w, vh});
    impl->editor->RoutePointer();
    // A restart loads the scene again with the level's plain brush; swap it
    // within half a second (a scan of the scene is too dear for every frame).
    long frame = engine::Time::FrameCount();
    // The second test covers a frame counter that went back. Without it, a fall from 5000 to 0
    // would put off the next check until frame 5030.
    if (frame - impl->lastBrushCheck >= 30 || frame < impl->lastBrushCheck) {
        impl->lastBrushCheck = frame;
        if (!impl->editor->Brush() && InstallAuthoringBrush(*impl->scene) > 0) impl->editor->ForgetBrush();
    }
}

float EditorMode::FrameDelta(float realDelta) { return impl->editor->FrameDelta(realDelta); }
void EditorMode::Draw() { impl->editor->Draw(); }
bool EditorMode::WantsPointer() const { return impl->editor->WantsPointer(); }
bool EditorMode::HandleEvent(const void* sdlEvent) { return impl->editor->HandleEvent(sdlEvent); }
engine::Editor& EditorMode::Get() { return *impl->editor; }

// Rectangles are passed on in the editor's own units and top-left origin, without the scaling and
// flip that BeforeFrame applies.
EditorMode::Report EditorMode::LayoutReport() const {
    Report r;
    engine::EditorRect g = impl->editor->GameViewport();
    r.GameViewport = {g.X, g.Y, g.W, g.H};
    for (const engine::EditorRect& p : impl->editor->PanelRects()) r.Panels.push_back({p.X, p.Y, p.W, p.H});
    return r;
}

#else

// Empty but complete, because the unique_ptr in the class needs a full type to destroy.
struct EditorMode::Impl {};
EditorMode::EditorMode(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
EditorMode::~EditorMode() = default;

// Open is the way to get an EditorMode, and here it always fails. The stubs below let callers
// compile and link without an #if of their own.
engine::Result<std::unique_ptr<EditorMode>> EditorMode::Open(engine::Scene&, SDL_Window*, engine::SceneRenderer&) {
    return engine::Result<std::unique_ptr<EditorMode>>::Fail(
        "this build has no editor (configure with -DBURROW_EDITOR=ON)");
}
void EditorMode::ShowGameIn(engine::Renderer*, engine::EventPump*) {}
void EditorMode::BeforeFrame() {}
EditorMode::Report EditorMode::LayoutReport() const { return {}; }
// Hands the time back unchanged, since there is no editor to pause or step the game.
float EditorMode::FrameDelta(float realDelta) { return realDelta; }
void EditorMode::Draw() {}
bool EditorMode::WantsPointer() const { return false; }
bool EditorMode::HandleEvent(const void*) { return false; }
void ConfigureEditor(engine::Editor&) {}

#endif

}  // namespace burrow
