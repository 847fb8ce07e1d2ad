#pragma once
/// @file The in-game level editor: a Dear ImGui layer around the running game
/// with a tree of the scene's objects, an inspector of every component's
/// registered fields (edited in place) and commands (buttons), the overlay of
/// the components' debug shapes, play control (pause, one frame at a time),
/// tools (pick objects in the view, paint with the authoring brush, or play),
/// undo and redo, a log panel, and saving.
///
/// The game is shown in its own viewport at a phone's aspect (Layout().Game);
/// the panels are docked beside it and never cover it.
///
/// For the app loop (app/EditorMode.cpp and app/Game.cpp do this):
/// @code
///   auto editor = Editor::Create(scene, window->NativeWindow(), false);  // GL context current
///   editor->AttachView(sceneRenderer);
///   pump.EscapeQuits = false;
///   pump.RawEvent = [&](const void* e) { return editor->HandleEvent(e); };  // the editor sees events first
///   while (running) {
///       pump.SetViewport(...editor->GameViewport()...);  renderer.SetViewport(...);
///       pump.Poll();
///       editor->RoutePointer();            // the game sees only presses meant for it
///       scene.Frame(editor->FrameDelta(dt));   // render hook: view.Draw(scene); editor->Draw();
///       window->Present();
///   }
/// @endcode
/// Tests use CreateHeadless and FeedPointer: the panels are built and laid out
/// without a window; nothing is drawn.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Overlay.h"
#include "engine/core/Result.h"
#include "engine/editor/EditorLayout.h"
#include "engine/editor/FieldValue.h"
#include "engine/editor/UndoStack.h"

struct SDL_Window;
struct ImGuiContext;

namespace engine {

class Scene;
class SceneRenderer;
class ImGuiGles;
struct DrawList;
class LogPanel;

/// The authoring brush the editor drives: a component type with an enum
/// field that chooses what the brush does to a cell and an int field for the
/// radius of its disc.
struct EditorBrush {
    std::string Component;
    std::string ModeField;
    std::string RadiusField;
    int MaxRadius = 16;  ///< Limit of the radius slider (and of SetBrushRadius).
    /// Modes that show the blocked and dug overlays whatever their toggles say.
    std::vector<std::string> OverlayModes;
    /// The mode the brush takes while the Play tool hands the finger to the game.
    std::string PlayMode;
};

/// What a press in the game's view does.
enum class EditorTool {
    Select,  ///< picks the object under it
    Paint,   ///< paints with the authoring brush; the game does not see the press
    Play,    ///< goes to the game, as a finger on the phone
};

/// A command offered as a save button, run on every live component of a type
/// (e.g. the board loader's "Save", which writes the painted board data).
struct EditorSaveCommand {
    std::string Component;
    std::string Command;
};

/// What the editor asks of the game it edits (app/EditorMode.cpp fills it
/// in). Points are in the game's screen pixels, origin bottom-left, as
/// Input counts them. Any of them may be left empty.
struct EditorGame {
    /// The objects under a point, the likeliest first (repeated clicks on one
    /// spot go down the list).
    std::function<std::vector<GameObject*>(Vec2)> Pick;
    /// Paints under a point while the press lasts; first on its first frame.
    std::function<void(Vec2, bool first)> Paint;
    /// The press that painted is let go: the stroke is one undo step.
    std::function<void()> PaintEnd;
    /// Outlines the selected object in the view.
    std::function<void(Overlay&, GameObject*)> Outline;
    /// The blocked and dug overlays, as the control panel's toggles set them.
    std::function<void(bool blocked, bool dug)> ShowOverlays;
    /// Cells painted and not saved yet.
    std::function<int()> PaintedCells;
    /// For a cell with a crowd: the crowd's size; -1 otherwise.
    std::function<int(GameObject*)> CrowdSize;
    /// Sets the crowd's size in the running scene. For the save: a copy of
    /// the repeated entry that makes up the crowd and that entry's new number
    /// of copies (no copy: the size cannot be kept in the file).
    struct CrowdChange {
        bool Done = false;
        GameObject* Copy = nullptr;
        int Count = 0;
        std::string Error;  ///< why not, when not Done
    };
    std::function<CrowdChange(GameObject* cell, int size)> SetCrowdSize;
    /// Copies a template level into a new file, lists it and opens it.
    std::function<Status()> NewLevel;
    /// Plays the level as it stands in the editor, nothing written.
    std::function<Status()> PlayFromHere;
    /// True while the level waits for its start (its start screen shows):
    /// the editor holds the game's clock then, so that nothing painted or
    /// set makes the level play, win or store progress until the designer
    /// starts it (a tap with the Play tool, or PlayFromHere).
    std::function<bool()> Waiting;
    /// Every frame: whether the Paint tool is chosen (the game hides what
    /// would cover the board while it is painted).
    std::function<void(bool painting)> Painting;
    /// Before a save command runs: the game hands it what was edited.
    std::function<void(const EditorSaveCommand&)> Saving;
    /// After a save command ran without an error (the board save forgets its
    /// strokes: what is painted now is saved). Never after a failed one.
    std::function<void(const EditorSaveCommand&)> Saved;
    /// Asks for the level to be graded as it stands (nothing written); the
    /// game puts the figures in Editor::GradeLines when they are in.
    std::function<void()> Grade;
};

class Editor {
public:
    /// Over a window whose GL ES 3 context is current. With watchEvents the
    /// editor reads SDL's events itself (an SDL event watch) and needs no
    /// help from the event loop; otherwise feed it through HandleEvent.
    static Result<std::unique_ptr<Editor>> Create(Scene& scene, SDL_Window* window, bool watchEvents = true);
    /// Without a window: the UI is laid out on a display of this size in
    /// pixels (top-left origin, as ImGui counts) and not drawn.
    static std::unique_ptr<Editor> CreateHeadless(Scene& scene, Vec2 displaySize);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Input ------------------------------------------------------------------
    /// Gives an SDL event (const SDL_Event*) to the UI. True when the editor
    /// took it: a press on a panel, a key while a text field has the keyboard,
    /// a quit while edits are not saved (a dialog asks first).
    bool HandleEvent(const void* sdlEvent);
    /// Headless input: pointer at pos (display pixels, top-left origin).
    void FeedPointer(Vec2 pos, bool held);
    /// True while a press the game must not see is held (until it is
    /// released): one that began on a panel, beside the view, or in the view
    /// with the Select or Paint tool.
    bool WantsPointer() const;
    /// After the window's events were read into Input and before the frame:
    /// while the editor owns the press, the game sees the pointer up.
    void RoutePointer();
    /// Whether a point (display pixels, top-left origin) lies on a panel as
    /// they were laid out in the last Draw.
    bool IsOverPanel(Vec2 pos) const;

    /// Ctrl+Z takes the last edit back, Ctrl+Shift+Z (or Ctrl+Y) does it again.
    [[nodiscard]] bool Undo();
    [[nodiscard]] bool Redo();
    /// Records an edit that has been done (the game's painting, crowd sizes).
    void PushUndo(UndoStep step) { history.Push(std::move(step)); }
    UndoStack& History() { return history; }

    // Layout -----------------------------------------------------------------
    /// Index into EditorLayout::Aspects() of the game view's shape.
    int AspectIndex = 0;
    /// Where everything goes in the window as it is now.
    EditorLayout Layout() const;
    EditorRect GameViewport() const { return Layout().Game; }
    /// The docked panels as the last Draw laid them out (window pixels).
    std::vector<EditorRect> PanelRects() const;
    /// The window's size in its own pixels (what mouse events count in).
    Vec2 DisplaySize() const;
    /// Drawable pixels per window pixel (above 1 on a high-DPI display).
    float PixelScale() const;
    /// A point of the game's screen (pixels from its bottom-left) in window
    /// pixels (top-left origin), and back.
    Vec2 GameToWindow(Vec2 game) const;
    Vec2 WindowToGame(Vec2 window) const;

    // Tools ------------------------------------------------------------------
    EditorTool Tool = EditorTool::Select;
    EditorGame Game;
    bool ShowBlocked = false;
    bool ShowDug = false;
    /// The overlays as they show now (a painting mode may turn them on).
    bool BlockedShown();
    bool DugShown();

    // Play control -----------------------------------------------------------
    bool Paused = false;
    /// While paused, the next frame advances by one step of 1/60 s.
    void RequestStep() { stepRequested = true; }
    /// The time the scene's next frame should advance: 0 while paused or
    /// while the level waits for its start (the frame still runs, so the
    /// brush paints, a tap can start the level and the view redraws), one
    /// step after RequestStep while paused, realDelta otherwise.
    float FrameDelta(float realDelta);
    /// Whether the last FrameDelta held the clock because the level waits for its start.
    bool LevelWaiting() const { return waiting; }

    // View -------------------------------------------------------------------
    /// Draws the overlay in the view (while ShowOverlay; the editor collects it,
    /// not the view) and the selection marker.
    void AttachView(SceneRenderer& view);
    bool ShowOverlay = true;
    /// Extra overlay shapes of the editor's own (a brush cursor), drawn with
    /// the components' overlay while ShowOverlay is on.
    std::vector<std::function<void(Overlay&)>> OverlayHooks;
    /// The overlay the view draws: every active component's shapes, collected
    /// with the selection (Overlay::Selected), then the OverlayHooks.
    void CollectOverlay(Overlay& overlay);
    /// Whether the pointer, where its events last put it, is over a panel.
    bool PointerOverPanel() const;
    /// Builds this frame's panels; with a window, draws them over the frame
    /// rendered so far (call after the scene's draw, before presenting).
    void Draw();

    // Selection, fields, commands --------------------------------------------
    GameObject* Selected() const { return selected.Get(); }
    void Select(GameObject* o) { selected = o; }
    /// Selects what the game's Pick finds under a point of the game's screen;
    /// a click on what is selected takes the next object under it.
    GameObject* PickAt(Vec2 game);
    /// The names of the objects the scene tree listed in the last Draw, in order.
    const std::vector<std::string>& TreeRows() const { return treeRows; }
    /// Runs the named command of the first component of that type on o;
    /// false when o, the component or the command does not exist.
    [[nodiscard]] bool RunCommand(GameObject* o, std::string_view component, std::string_view command);
    /// Records an authored value changed on o (component c, or null for the
    /// object's placement keys) so that Save writes it.
    void MarkEdited(GameObject* o, const Component* c, const std::string& field);
    const std::vector<ContentEdit>& Edits() const { return edits; }
    /// For a copy of a repeated entry (id "<entry>/<k>"): the entry's number
    /// of copies, as set for the next save or as its file says; -1 otherwise.
    int Copies(GameObject* copy);
    /// Sets the number of copies of the repeated entry that made copy, for
    /// the next SaveFields (the file's "count"; its "arrange" stays). The live
    /// crowd is unchanged: the saved level shows it once loaded again (Restart).
    /// False when copy is no such copy or count is outside 1 .. MaxCopies.
    [[nodiscard]] bool SetCopies(GameObject* copy, int count);
    static constexpr int MaxCopies = 500;
    /// A character cell's crowd size (-1 when o is none); setting it changes
    /// the running crowd at once, is kept for the next save and can be undone.
    int CrowdSize(GameObject* cell);
    /// The crowd's size as the level has it (what Save keeps): as it stood
    /// before play began, or as set since; the live size when the editor
    /// never saw the level before play.
    int AuthoredCrowdSize(GameObject* cell);
    [[nodiscard]] bool SetCrowdSize(GameObject* cell, int size);
    /// Where the inspector put the widget of a field or the button of a
    /// command of c in the last Draw (display pixels, top-left origin): the
    /// centre, for driving the UI from tests. False when it was not shown.
    bool WidgetCenter(const Component* c, std::string_view name, Vec2& center) const;

    Scene& GetScene() { return scene; }

    // Authoring brush --------------------------------------------------------
    void SetBrush(EditorBrush brush) { this->brush = std::move(brush); }
    /// The first live component of the brush's type in the scene, or null.
    /// A brush found anew (a level loaded again) gets the last mode and radius.
    Component* Brush();
    /// Looks for the brush again at the next Brush() (one was just put in).
    void ForgetBrush();
    /// Sets the brush's mode by name and takes the Paint tool.
    [[nodiscard]] bool SetBrushMode(std::string_view modeName);
    std::string BrushMode();
    [[nodiscard]] bool SetBrushRadius(int radius);
    int BrushRadius();

    // Saving -----------------------------------------------------------------
    std::vector<EditorSaveCommand> SaveCommands;
    /// Where content files are (ContentLoader::DefaultContentRoot by default).
    std::string ContentRoot;
    /// The files the live objects came from: the active scene's file and, for
    /// each scene root that is an instance of a loaded template (a level), that
    /// template's file.
    std::vector<ContentDocument> Documents() const;
    /// Writes the edited values into their files. The message (also in
    /// StatusLine) says what was written and what was not, and why. A template
    /// written steps aside in the scene's loaded templates (renamed, dropped
    /// once its level is gone), so the next load of the level (Restart) reads
    /// the saved file.
    Status SaveFields();
    /// Loads the active scene again at the end of this frame, as the game's
    /// Restart button does: the level reads its saved file. False without a scene file.
    [[nodiscard]] bool Restart();
    /// Runs a save command on every live component of its type: the count,
    /// or what failed (an error the command logged; nothing of it counts as saved).
    Result<int> RunSaveCommand(const EditorSaveCommand& command);
    /// Saves everything at once: the edited values, the crowd sizes and the
    /// save commands (the painted board); the status line and the log say
    /// what went where and what could not be kept. What a failed part was
    /// to write stays pending (not saved), whatever the other parts did.
    Status SaveAll();
    /// Values edited and not saved: fields, crowd sizes and painted cells.
    int PendingEdits();
    /// Runs leave at once when nothing is pending; otherwise a dialog asks
    /// first (save first, don't save, cancel). action names it: "restart".
    void AskBeforeLeaving(const std::string& action, std::function<void()> leave);
    std::string StatusLine;
    /// The last grade of the level, shown under the level's buttons.
    std::vector<std::string> GradeLines;
    LogPanel& Log() { return *logPanel; }

private:
    Editor(Scene& scene, SDL_Window* window);
    void buildUi();
    void controlPanel();
    void toolBar();
    void levelButtons();
    void crowdRow(GameObject* o);
    void editField(GameObject* o, Component* c, const FieldInfo& f);
    void routeKeys(const void* sdlEvent);
    void placePanel(const char* name, const EditorRect& r);
    void unsavedEditsDialog();
    bool setBrushModeOnly(std::string_view modeName);
    void followTool();
    std::string playMode;  // the painting mode, kept while the Play tool digs
    void sceneTree();
    void treeNode(GameObject* o);
    void inspector();
    void rememberPanel();
    void rememberWidget(const Component* c, const std::string& name);
    const FieldInfo* brushField(const std::string& name);
    struct NamedDocument {
        ContentDocument Doc;
        std::string Template;  // empty for the scene's file
    };
    std::vector<NamedDocument> documents() const;
    struct CopiesEdit {
        std::string Entry;       // id of the repeated entry
        Ref<GameObject> Copy;    // the copy it was set on
        Ref<GameObject> Parent;  // where the copies live (absent for scene roots)
        int Count = 0;
        bool Live = false;  // the running crowd has this size already
    };
    CopiesEdit* findCopiesEdit(GameObject* copy);
    GameObject* liveCopy(CopiesEdit& e) const;
    static int watch(void* self, void* event);

    Scene& scene;
    SDL_Window* window = nullptr;
    ImGuiContext* context = nullptr;
    std::unique_ptr<ImGuiGles> gles;
    bool watching = false;
    bool platformReady = false;

    Ref<GameObject> selected;
    std::vector<ContentEdit> edits;
    std::vector<CopiesEdit> copiesEdits;
    std::map<std::string, int> authoredCounts;  // "<file>|<entry>" -> count, until the next save
    // Scene roots known to be instances of a template file, kept when the
    // template is dropped after a save.
    mutable std::vector<std::pair<Ref<GameObject>, std::string>> templateRoots;
    // Templates replaced by a save, with the level instance made from them:
    // dropped once that instance is gone (the level was loaded again).
    std::vector<std::pair<Ref<GameObject>, Ref<GameObject>>> staleTemplates;
    void dropStaleTemplates();
    EditorBrush brush;
    RefBase brushComponent;
    long brushSearchFrame = -1000;
    int brushMode = -1, brushRadius = -1;  // as last seen on the brush
    std::string treeFilter;
    std::vector<std::string> treeRows;
    bool revealSelection = false;
    std::string activeEdit;                       // the edit whose widget is held this frame
    std::map<std::string, FieldValue> originals;  // values before their first edit since the last save
    bool applyCrowdSize(GameObject* cell, int size);
    std::string crowdError;
    UndoStack history;
    std::unique_ptr<LogPanel> logPanel;
    std::vector<EditorRect> docked;
    // Where the press began and what it is for.
    enum class Press { None, Panel, View, Outside } press = Press::None;
    bool painting = false;
    Vec2 pressAt{-1, -1};
    Vec2 headlessSize{0, 0};
    bool quitConfirmed = false;
    bool leaveAsked = false;
    std::string leaving;  // what the dialog asks about: "quit", "restart"
    std::function<void()> leaveAction;

    struct PanelRect {
        float X0, Y0, X1, Y1;
    };
    std::vector<PanelRect> panels;
    std::map<std::pair<const Component*, std::string>, Vec2, std::less<>> widgets;
    bool releaseSeen = false;
    Vec2 lastPointer{-1, -1};  // display pixels, top-left origin
    bool stepRequested = false;
    bool waiting = false;  // the clock is held: the level waits for its start
    // Crowd sizes as they stood before play, per cell (AuthoredCrowdSize).
    std::vector<std::pair<Ref<GameObject>, int>> authoredCrowds;
    void rememberCrowd(GameObject* cell, int size);
    void rememberCrowds();
    SceneRenderer* view = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace engine
