/*
 * Wraps a running game scene in an ImGui interface of docked panels around a game view. Events, or
 * fed pointer positions, only record which area a press began in and whether it was released;
 * RoutePointer then turns that record into game input, a paint stroke or a pick, and ends the
 * press. Draw rebuilds the panels and the rectangles that later presses are tested against, so hit
 * tests rely on the last frame drawn. The brush is an ordinary component found by type name, its
 * mode and radius read and written through reflected fields. Work on the UI runs with the editor's
 * own ImGui context current, and the one before is put back afterwards.
 */
#include "engine/editor/Editor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/editor/EditorInternal.h"
#include "engine/editor/FieldWidgets.h"
#include "engine/editor/ImGuiGles.h"
#include "engine/editor/LogPanel.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

using namespace editorinternal;

namespace {

// Seconds of game time for one step while paused, whatever the real frame took; headless UI frames
// use it as their delta too.
constexpr float kStep = 1.f / 60.f;

/// Makes the editor's ImGui context current for a scope and puts back the one before.
class ContextScope {
public:
    // The context before may be null, which ImGui accepts, so a scope also works where no other UI
    // exists.
    explicit ContextScope(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~ContextScope() { ImGui::SetCurrentContext(previous); }

private:
    ImGuiContext* previous;
};

}  // namespace

Editor::Editor(Scene& s, SDL_Window* w) : ContentRoot(ContentLoader::DefaultContentRoot()), scene(s), window(w) {
    // Read before CreateContext, which can itself make the new context current when there was
    // none.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel placement is not worth a file in the working folder
    io.LogFilename = nullptr;
    // Painting near a panel must not drag the panel away.
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;  // docked panels: square corners meet the game view
    style.WindowBorderSize = 0;
    ImGui::SetCurrentContext(previous);
    logPanel = std::make_unique<LogPanel>();
}

// The order matters: the shared flag goes false first, so the overlay callback left in a renderer
// stops using this object, and the UI backends shut down while their context still exists and is
// current.
Editor::~Editor() {
    *alive = false;
    // Closing the window does not save: say what was left, so it is no silent loss.
    logPanel.reset();
    if (int n = PendingEdits())
        Log::Warning("editor: closed with " + std::to_string(n) + " edited value" + (n == 1 ? "" : "s") + " not saved");
    // SDL finds the watch by the same function and pointer pair it was added with. Left in place,
    // it would call into a destroyed editor on the next event.
    if (watching) SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&Editor::watch), this);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    gles.reset();
    if (platformReady) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    // If the editor's own context was the current one, putting it back would leave ImGui pointing
    // at freed memory.
    ImGui::SetCurrentContext(previous == context ? nullptr : previous);
}

// Needs the window's GL context to be current. A failure part way just returns: the editor made so
// far is destroyed, and its destructor undoes only the steps whose flags or pointers are set. The
// scope is declared after the editor, so it ends first and the context is restored before that
// teardown.
Result<std::unique_ptr<Editor>> Editor::Create(Scene& scene, SDL_Window* window, bool watchEvents) {
    using R = Result<std::unique_ptr<Editor>>;
    if (!window) return R::Fail("editor: no window");
    std::unique_ptr<Editor> e(new Editor(scene, window));
    ContextScope scope(e->context);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext()))
        return R::Fail("editor: the UI cannot attach to the window");
    e->platformReady = true;
    auto gles = ImGuiGles::Create();
    if (!gles) return R::Fail(gles.Error());
    e->gles = std::move(gles.Value());
    if (watchEvents) {
        // The raw pointer stays valid when the unique_ptr is moved to the caller, since only the
        // ownership moves and not the object.
        SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&Editor::watch), e.get());
        e->watching = true;
    }
    return e;
}

// With no window there is no platform backend and no renderer: Draw still lays out the whole UI,
// but nothing reaches a screen. The display size therefore has to be given here.
std::unique_ptr<Editor> Editor::CreateHeadless(Scene& scene, Vec2 displaySize) {
    std::unique_ptr<Editor> e(new Editor(scene, nullptr));
    ContextScope scope(e->context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {displaySize.x, displaySize.y};
    // A renderer backend would normally have the font atlas built; without one, NewFrame needs it
    // ready beforehand.
    io.Fonts->Build();
    e->headlessSize = displaySize;
    return e;
}

// SDL ignores what an event watch returns, so HandleEvent's answer is lost here and the game still
// sees the press. RoutePointer is what keeps the pointer from it in that case.
int Editor::watch(void* self, void* event) {
    static_cast<Editor*>(self)->HandleEvent(event);
    return 1;
}

// Returns true when the editor takes the event for itself. Pointer events change only the recorded
// press; their effects wait for RoutePointer.
bool Editor::HandleEvent(const void* raw) {
    const auto* e = static_cast<const SDL_Event*>(raw);
    ContextScope scope(context);
    if (platformReady) ImGui_ImplSDL2_ProcessEvent(e);
    // The area is decided once, where the press begins, and holds for the whole drag. Panels are
    // tested before the view, so an open popup that reaches over the view gets the press.
    auto begin = [&](Vec2 at) {
        lastPointer = pressAt = at;
        press = IsOverPanel(at) ? Press::Panel : GameViewport().Contains(at) ? Press::View : Press::Outside;
        releaseSeen = false;
        // Only a press in the view with the Play tool is the game's.
        return WantsPointer();
    };
    switch (e->type) {
        case SDL_MOUSEMOTION:
            if (e->motion.which != SDL_TOUCH_MOUSEID) lastPointer = {float(e->motion.x), float(e->motion.y)};
            return false;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports a touch as a made-up mouse event; skipping that copy keeps one
            // touch from starting two presses.
            if (e->button.which == SDL_TOUCH_MOUSEID || e->button.button != SDL_BUTTON_LEFT) return false;
            return begin({float(e->button.x), float(e->button.y)});
        case SDL_FINGERDOWN: {
            // Finger positions run from 0 to 1 across the window: x 0.5 in a window 800 wide is
            // 400.
            Vec2 size = DisplaySize();
            return begin({e->tfinger.x * size.x, e->tfinger.y * size.y});
        }
        // Releases always reach the game, so its pointer never sticks down.
        case SDL_MOUSEBUTTONUP:
            if (e->button.which != SDL_TOUCH_MOUSEID && e->button.button == SDL_BUTTON_LEFT) {
                lastPointer = {float(e->button.x), float(e->button.y)};
                // Only noted, not acted on, so a press and release that both arrive between two
                // frames are still seen by RoutePointer.
                releaseSeen = true;
            }
            return false;
        case SDL_FINGERUP:
            releaseSeen = true;
            return false;
        case SDL_KEYDOWN: {
            // Keys typed into a field are the field's (its own Ctrl+Z too);
            // otherwise the editor's shortcuts apply wherever the pointer is.
            if (ImGui::GetIO().WantTextInput) return true;
            SDL_Keycode key = e->key.keysym.sym;
            // The GUI key (Command on a Mac) counts as Ctrl.
            bool ctrl = (e->key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            bool shift = (e->key.keysym.mod & KMOD_SHIFT) != 0;
            if (ctrl && key == SDLK_z) {
                // Either says in the status line what it did, or that there was nothing to do.
                (void)(shift ? Redo() : Undo());
                return true;
            }
            if (ctrl && key == SDLK_y) {
                (void)Redo();  // the status line says what it did
                return true;
            }
            // Space pauses and resumes, '.' steps one frame while paused.
            if (e->key.repeat == 0 && key == SDLK_SPACE) Paused = !Paused;
            // Key repeat counts here, unlike for Space: holding the key keeps asking for steps,
            // while a held Space must not flip the pause back and forth.
            if (key == SDLK_PERIOD && Paused) RequestStep();
            return false;
        }
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return ImGui::GetIO().WantCaptureKeyboard;
        case SDL_QUIT:
            // Closing the window with edits not saved asks first: they would be lost.
            if (quitConfirmed || PendingEdits() == 0) return false;
            AskBeforeLeaving("quit", [this] {
                // Set before the quit is sent again, so the second one passes even if the edits
                // are still unsaved.
                quitConfirmed = true;
                if (!window) return;
                SDL_Event again{};
                again.type = SDL_QUIT;
                SDL_PushEvent(&again);
            });
            return true;
        default:
            return false;
    }
}

// Pointer input without SDL events. Press and release are found by comparing with the button state
// of the previous call, so ImGui's state may be overwritten only at the end.
void Editor::FeedPointer(Vec2 pos, bool held) {
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    lastPointer = pos;
    if (held && !io.MouseDown[0]) {
        pressAt = pos;
        press = IsOverPanel(pos) ? Press::Panel : GameViewport().Contains(pos) ? Press::View : Press::Outside;
        releaseSeen = false;
    }
    if (!held && io.MouseDown[0]) releaseSeen = true;
    io.MousePos = {pos.x, pos.y};
    io.MouseDown[0] = held;
}

// A press on a panel or outside the view is the editor's with every tool. One in the view is the
// game's with Play and the editor's otherwise. With no press the answer is false.
bool Editor::WantsPointer() const {
    return press != Press::None && !(press == Press::View && Tool == EditorTool::Play);
}

void Editor::RoutePointer() {
    // The game's screen is the viewport: its size is what the HUD lays out in
    // and what pointer rays are cast through.
    EditorRect v = GameViewport();
    float s = PixelScale();
    // Never below 1 by 1, so a view squeezed to nothing still gives the game a valid screen. A
    // view 800 wide at pixel scale 2 gives 1600.
    Input::SetScreenSize(std::max(1, int(std::lround(v.W * s))), std::max(1, int(std::lround(v.H * s))));
    Vec2 game = WindowToGame(lastPointer);
    if (WantsPointer()) Input::SetPointer(false, game);
    if (Game.Painting) Game.Painting(Tool == EditorTool::Paint);
    if (press == Press::View && Tool == EditorTool::Paint && Game.Paint) {
        // The second argument is true for the first point of a stroke only. Painting comes before
        // the release is handled, so even a press that ended within one frame paints a point.
        Game.Paint(game, !painting);
        painting = true;
    }
    // The release ends the editor's press once this frame has been kept from the game.
    if (releaseSeen) {
        if (painting && Game.PaintEnd) Game.PaintEnd();
        painting = false;
        Vec2 d = lastPointer - pressAt;
        // Up to 6 window units of movement is still a click: (3, 5) gives 34 and picks, (5, 4)
        // gives 41 and counts as a drag. The pick uses the place where the press began.
        bool click = d.x * d.x + d.y * d.y <= 36;
        if (press == Press::View && Tool == EditorTool::Select && click) PickAt(WindowToGame(pressAt));
        press = Press::None;
    }
    releaseSeen = false;
}

// Space outside the game view counts as panel too, even where no panel was drawn.
bool Editor::PointerOverPanel() const { return IsOverPanel(lastPointer) || !GameViewport().Contains(lastPointer); }

// Right and bottom edges are excluded, so two panels that share an edge never both claim a point.
// Before the first Draw the list is empty.
bool Editor::IsOverPanel(Vec2 pos) const {
    for (const PanelRect& r : panels)
        if (pos.x >= r.X0 && pos.x < r.X1 && pos.y >= r.Y0 && pos.y < r.Y1) return true;
    return false;
}

// Gives the time the game should advance this frame. Pause is checked before waiting, so a
// requested step runs even while the game waits, and each request is used up by one call.
float Editor::FrameDelta(float realDelta) {
    // The old value is kept to catch the moment the wait ends; the crowds are remembered once for
    // each wait, not every frame.
    bool wasWaiting = waiting;
    waiting = Game.Waiting && Game.Waiting();
    // The crowds as authored, before play moves them.
    if (wasWaiting && !waiting) rememberCrowds();
    if (Paused) {
        if (!stepRequested) return 0;
        stepRequested = false;
        return kStep;
    }
    return waiting ? 0 : realDelta;
}

Vec2 Editor::DisplaySize() const {
    if (!window) return headlessSize;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {float(w), float(h)};
}

// Drawable pixels per window unit: 1600 pixels across an 800 wide window gives 2. The horizontal
// ratio serves both axes, and a window of no size falls back to 1.
float Editor::PixelScale() const {
    if (!window) return 1;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return w > 0 && dw > 0 ? float(dw) / float(w) : 1;
}

EditorLayout Editor::Layout() const {
    const auto& aspects = EditorLayout::Aspects();
    // An index out of range takes the nearest entry. The list must not be empty, as clamp needs
    // its upper bound to be at least 0.
    int i = std::clamp(AspectIndex, 0, int(aspects.size()) - 1);
    return EditorLayout::For(DisplaySize(), aspects[size_t(i)].Ratio);
}

std::vector<EditorRect> Editor::PanelRects() const { return docked; }

Vec2 Editor::GameToWindow(Vec2 g) const {
    EditorRect r = GameViewport();
    float s = PixelScale();
    return {r.X + g.x / s, r.Y + r.H - g.y / s};
}

// Window points run down from the top left, game points up from the view's bottom left, in pixels.
// With the view at (300, 0), 600 high and scale 2, window (400, 500) becomes (200, 200);
// GameToWindow turns it back.
Vec2 Editor::WindowToGame(Vec2 w) const {
    EditorRect r = GameViewport();
    float s = PixelScale();
    return {(w.x - r.X) * s, (r.Y + r.H - w.y) * s};
}

bool Editor::BlockedShown() {
    std::string mode = Tool == EditorTool::Paint ? BrushMode() : std::string();
    return ShowBlocked ||
           std::find(brush.OverlayModes.begin(), brush.OverlayModes.end(), mode) != brush.OverlayModes.end();
}

// Uses the same list of overlay modes as BlockedShown, so painting in one of them turns on both
// displays; only the manual switch differs.
bool Editor::DugShown() {
    std::string mode = Tool == EditorTool::Paint ? BrushMode() : std::string();
    return ShowDug || std::find(brush.OverlayModes.begin(), brush.OverlayModes.end(), mode) != brush.OverlayModes.end();
}

GameObject* Editor::PickAt(Vec2 game) {
    std::vector<GameObject*> found = Game.Pick ? Game.Pick(game) : std::vector<GameObject*>{};
    // A click on what is selected goes to the next object under it (a
    // crowd's cell, then a character, then the board).
    size_t pick = 0;
    // With A, B, C under the pointer and B selected, the next is C; after C the remainder wraps to
    // A. A selection that is not in the list leaves the first.
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i] == selected.Get()) pick = (i + 1) % found.size();
    GameObject* o = found.empty() ? nullptr : found[pick];
    // A pick that finds nothing clears the selection.
    selected = o;
    revealSelection = o != nullptr;
    StatusLine = o ? "picked " + editorui::ObjectLabel(o) +
                         (found.size() > 1 ? " (click again for what lies under it)" : std::string())
                   : "nothing to pick there";
    return o;
}

// On success the label names the step undone; on failure it holds the message to show instead.
bool Editor::Undo() {
    std::string label;
    bool ok = history.Undo(label);
    StatusLine = ok ? "undid " + label : label;
    return ok;
}

bool Editor::Redo() {
    std::string label;
    bool ok = history.Redo(label);
    StatusLine = ok ? "redid " + label : label;
    return ok;
}

void Editor::AttachView(SceneRenderer& v) {
    view = &v;
    // The editor collects the overlay itself, so that it carries the selection.
    v.DrawOverlay = false;
    // The callback stays in the renderer and may outlive this editor. It holds a weak token rather
    // than trusting its captured pointer, and leaves at once when the flag is false or gone.
    std::weak_ptr<bool> token = alive;
    v.Contributors.push_back([this, token](const Scene&, DrawList& out) {
        auto live = token.lock();
        if (!live || !*live) return;
        Overlay overlay;
        if (ShowOverlay) CollectOverlay(overlay);
        // The selection shows with the overlay off too: it is what the inspector edits.
        GameObject* o = selected.Get();
        if (o && Game.Outline) {
            Game.Outline(overlay, o);
        } else if (o) {
            // A yellow marker that reads over any ground.
            Vec3 p = o->transform()->Position();
            overlay.CurrentColor = Color{1, 0.85f, 0.1f, 1};
            overlay.DrawWireSphere(p, 0.35f);
            overlay.DrawLine(p, p + Vec3{0, 2, 0});
        }
        out.DrawDebug = true;
        // Whatever is neither a cube nor a line is taken as a sphere, with its radius in B.x.
        for (const Overlay::Command& cmd : overlay.Commands()) {
            bool wire = cmd.Kind == Overlay::Shape::WireCube || cmd.Kind == Overlay::Shape::WireSphere;
            if (cmd.Kind == Overlay::Shape::Cube || cmd.Kind == Overlay::Shape::WireCube)
                out.DebugBoxes.push_back({cmd.A, cmd.B, cmd.Tint, wire});
            else if (cmd.Kind == Overlay::Shape::Line)
                out.DebugLines.push_back({cmd.A, cmd.B, cmd.Tint});
            else
                out.DebugSpheres.push_back({cmd.A, cmd.B.x, cmd.Tint, wire});
        }
    });
}

void Editor::CollectOverlay(Overlay& overlay) {
    overlay.SelectionKnown = true;
    overlay.Selected = selected.Get();
    std::function<void(GameObject*)> ask = [&](GameObject* o) {
        // An inactive object ends the walk here, so its children draw nothing either.
        if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
        for (const auto& c : o->Components())
            if (c->IsAlive()) c->DrawOverlay(overlay);
        for (const auto& ch : o->Children()) ask(ch.get());
    };
    for (const auto& root : scene.Roots()) ask(root.get());
    overlay.SelectionKnown = false;  // the selection belongs to the collection only
    overlay.Selected = nullptr;
    for (auto& hook : OverlayHooks) hook(overlay);
}

void Editor::Draw() {
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    if (platformReady) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        // No backend measures time here; a fixed delta keeps headless runs repeatable.
        io.DeltaTime = kStep;
    }
    dropStaleTemplates();
    followTool();
    if (Game.ShowOverlays) Game.ShowOverlays(BlockedShown(), DugShown());
    // Remembers the live brush's settings each frame, so that Brush can hand them to the next one
    // after this one is destroyed. The check on the reference keeps this line from starting a
    // search itself.
    if (Component* b = brushComponent.GetObject() ? Brush() : nullptr) {
        if (const FieldInfo* f = b->Type().FindField(brush.ModeField); f && f->Kind == FieldKind::Enum)
            brushMode = *static_cast<int*>(f->Access(b));
        if (const FieldInfo* f = b->Type().FindField(brush.RadiusField); f && f->Kind == FieldKind::Int)
            brushRadius = *static_cast<int*>(f->Access(b));
    }
    ImGui::NewFrame();
    // Popups are added to panels only, so they block presses on the view but do not show up in
    // PanelRects.
    panels.clear();
    docked.clear();
    widgets.clear();
    buildUi();
    // Popups (an open enum or reference list) reach beyond their panel.
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Popup))
            panels.push_back({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y});
    ImGui::Render();
    if (gles) gles->Render(ImGui::GetDrawData());
}

// Must directly follow the widget's own call, because ImGui reports the rectangle of the last item
// submitted.
void Editor::rememberWidget(const Component* c, const std::string& name) {
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    widgets[{c, name}] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Knows only widgets drawn in the last Draw; for others it returns false and leaves center as it
// was.
bool Editor::WidgetCenter(const Component* c, std::string_view name, Vec2& center) const {
    auto it = widgets.find(std::pair<const Component*, std::string>(c, std::string(name)));
    if (it == widgets.end()) return false;
    center = it->second;
    return true;
}

void Editor::rememberPanel() {
    ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    panels.push_back({p.x, p.y, p.x + s.x, p.y + s.y});
    docked.push_back({p.x, p.y, s.x, s.y});
}

// With nothing pending, the action runs inside this call. Otherwise it is stored until the dialog
// is answered, and a later request replaces it.
void Editor::AskBeforeLeaving(const std::string& action, std::function<void()> leave) {
    if (PendingEdits() == 0) {
        leave();
        return;
    }
    leaving = action;
    leaveAction = std::move(leave);
    // Only a flag, since this can be called from event handling, while ImGui opens popups during a
    // frame.
    leaveAsked = true;
}

void Editor::unsavedEditsDialog() {
    if (leaveAsked) {
        ImGui::OpenPopup("Unsaved edits");
        leaveAsked = false;
    }
    ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.5f, display.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
    // EndPopup may be called only when this returned true, hence the early return.
    if (!ImGui::BeginPopupModal("Unsaved edits", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    int n = PendingEdits();
    ImGui::Text("%d edited value%s not saved: %s lost if you %s now.", n, n == 1 ? " is" : "s are",
                n == 1 ? "it is" : "they are", leaving.c_str());
    auto go = [this] {
        // Moved out and cleared before it runs, so an action that itself asks again does not have
        // its new request wiped.
        auto leave = std::move(leaveAction);
        leaveAction = nullptr;
        if (leave) leave();
    };
    if (ImGui::Button("Save first")) {
        if (SaveAll()) go();  // a failed save stays, with the reason in the status line
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Don't save")) {
        go();
        ImGui::CloseCurrentPopup();
    }
    rememberWidget(nullptr, "Don't save");
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        leaveAction = nullptr;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Leaves the window open: the caller adds the contents and must call ImGui::End. Place and size
// are forced every frame, so panels follow the window as it is resized.
void Editor::placePanel(const char* name, const EditorRect& r) {
    ImGui::SetNextWindowPos({r.X, r.Y}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({r.W, r.H}, ImGuiCond_Always);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
}

void Editor::buildUi() {
    // Docked beside the game view, never over it: the tree and the inspector
    // on the left, the controls and the messages on the right.
    EditorLayout l = Layout();
    placePanel("Scene", l.Tree);
    sceneTree();
    rememberPanel();
    ImGui::End();

    placePanel("Inspector", l.Inspector);
    inspector();
    rememberPanel();
    ImGui::End();

    placePanel("Editor", l.Control);
    controlPanel();
    rememberPanel();
    ImGui::End();

    // Drawn outside any panel and before the messages, so the status line of a save made here
    // shows in the same frame.
    unsavedEditsDialog();

    placePanel("Messages", l.Log);
    if (!StatusLine.empty()) {
        ImGui::TextWrapped("%s", StatusLine.c_str());
        ImGui::Separator();
    }
    logPanel->Draw();
    rememberPanel();
    ImGui::End();
}

// Any missing link, from a dead object to an unknown command, returns false and leaves the status
// line alone.
bool Editor::RunCommand(GameObject* o, std::string_view component, std::string_view command) {
    if (!o || !o->IsAlive()) return false;
    const ComponentType* type = Registry::Find(component);
    if (!type) return false;
    Component* c = o->GetComponent(*type);
    if (!c) return false;
    const CommandInfo* cmd = type->FindCommand(command);
    if (!cmd) return false;
    cmd->Run(c);
    StatusLine = "ran " + type->Name + "." + cmd->Name;
    return true;
}

void Editor::MarkEdited(GameObject* o, const Component* c, const std::string& field) {
    // Without a component the edit is to the object itself: empty type name, index 0. The index
    // tells apart several components of one type. Editing the same field again adds no second
    // entry.
    ContentEdit e{Ref<GameObject>(o), c ? c->Type().Name : std::string(), c ? IndexOfType(c) : 0, field};
    if (std::find(edits.begin(), edits.end(), e) == edits.end()) edits.push_back(std::move(e));
}

Component* Editor::Brush() {
    if (Object* b = brushComponent.GetObject()) return static_cast<Component*>(b);
    if (brush.Component.empty()) return nullptr;
    // Looked for again at most twice a second: a level may have no brush at
    // all. One that just went (a restart) is looked for at once.
    long frame = Time::FrameCount();
    // A raw pointer that remains while the live lookup gives null means the brush was destroyed,
    // not that none was ever found.
    bool lost = brushComponent.RawObject() != nullptr;
    // After a search at frame 100 finds nothing, frame 110 returns null and frame 130 searches
    // again. A frame count that went backwards, as after a clock reset, also searches.
    if (!lost && frame - brushSearchFrame < 30 && frame >= brushSearchFrame) return nullptr;
    brushSearchFrame = frame;
    const ComponentType* type = Registry::Find(brush.Component);
    if (!type) return nullptr;
    Component* found = nullptr;
    auto look = [&](GameObject* o) {
        if (found) return;
        for (auto& c : o->Components())
            if (c->IsAlive() && c->Enabled && c->Type().Name == brush.Component) {
                found = c.get();
                return;
            }
    };
    for (auto& r : scene.Roots()) WalkObjects(r.get(), look);
    // Storing null after a failed search also clears the lost state, so the 30 frame pause applies
    // from then on.
    brushComponent.Reset(found);
    // A new level's brush paints as the last one did.
    if (found && brushMode >= 0)
        if (const FieldInfo* f = found->Type().FindField(brush.ModeField); f && f->Kind == FieldKind::Enum)
            *static_cast<int*>(f->Access(found)) = brushMode;
    // A negative value means no radius has been remembered yet, and the brush keeps its own.
    if (found && brushRadius >= 0)
        if (const FieldInfo* f = found->Type().FindField(brush.RadiusField); f && f->Kind == FieldKind::Int)
            *static_cast<int*>(f->Access(found)) = brushRadius;
    return found;
}

void Editor::ForgetBrush() {
    brushComponent.Reset(nullptr);
    // Far enough back that even frame 0 is past the pause, so the next Brush call searches at
    // once.
    brushSearchFrame = -1000;
}

// Null when there is no brush or no such field. After a non-null result, the callers' next Brush
// call returns the same component from the stored reference.
const FieldInfo* Editor::brushField(const std::string& name) {
    Component* b = Brush();
    return b ? b->Type().FindField(name) : nullptr;
}

// Changes the mode without touching the tool, which is what lets followTool swap modes. An unknown
// name changes nothing.
bool Editor::setBrushModeOnly(std::string_view modeName) {
    const FieldInfo* f = brushField(brush.ModeField);
    if (!f || f->Kind != FieldKind::Enum) return false;
    for (auto& [name, value] : f->EnumNames)
        if (name == modeName) {
            *static_cast<int*>(f->Access(Brush())) = value;
            return true;
        }
    return false;
}

bool Editor::SetBrushMode(std::string_view modeName) {
    if (!setBrushModeOnly(modeName)) return false;
    Tool = EditorTool::Paint;  // choosing a mode is choosing to paint
    // Drops the mode saved when Play began; otherwise followTool would put it back over the one
    // just chosen.
    playMode.clear();
    return true;
}

void Editor::followTool() {
    // In play the brush under the finger digs, whatever mode painting used;
    // the painting mode comes back with the Paint tool.
    if (brush.PlayMode.empty() || !Brush()) return;
    // playMode is both the saved mode and the sign that a swap is in effect: filled on entering
    // Play, emptied on leaving, so each swap happens once.
    if (Tool == EditorTool::Play && playMode.empty()) {
        playMode = BrushMode();
        setBrushModeOnly(brush.PlayMode);
    } else if (Tool != EditorTool::Play && !playMode.empty()) {
        setBrushModeOnly(playMode);
        playMode.clear();
    }
}

std::string Editor::BrushMode() {
    const FieldInfo* f = brushField(brush.ModeField);
    if (!f || f->Kind != FieldKind::Enum) return {};
    int v = *static_cast<int*>(f->Access(Brush()));
    for (auto& [name, value] : f->EnumNames)
        if (value == v) return name;
    // A value with no name is shown as its number, while no brush at all gives an empty string.
    return std::to_string(v);
}

// A radius outside 0 to MaxRadius is refused, not clamped, and the old one stays.
bool Editor::SetBrushRadius(int radius) {
    const FieldInfo* f = brushField(brush.RadiusField);
    if (!f || f->Kind != FieldKind::Int || radius < 0 || radius > brush.MaxRadius) return false;
    *static_cast<int*>(f->Access(Brush())) = radius;
    return true;
}

int Editor::BrushRadius() {
    const FieldInfo* f = brushField(brush.RadiusField);
    // -1 stands for no radius to read; SetBrushRadius never stores a negative one.
    if (!f || f->Kind != FieldKind::Int) return -1;
    return *static_cast<int*>(f->Access(Brush()));
}

}  // namespace engine
