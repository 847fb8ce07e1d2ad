#pragma once
// The game's side of the level editor: what a click in the view picks, how
// the authoring brush paints a stroke (one undo step), a cell's crowd size,
// and making a new level. EditorMode wires these into the editor.
#include <map>
#include <memory>
#include <vector>

#include "digging/BoardData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Overlay.h"
#include "engine/core/Result.h"

class CreatorUtilityMesh;
class TestCreateMultipleNodeRenderer;

namespace engine {
class Editor;
class Scene;
}  // namespace engine

namespace burrow {

/// Paints with the authoring brush from the editor (the game never sees the
/// press, so the level does not start), stroke by stroke: a drag stamps the
/// disc all along its way, and each stroke is one undo step.
class BoardPainter {
public:
    explicit BoardPainter(engine::Editor& editor) : editor(editor) {}
    /// At a point of the game's screen; first starts a stroke.
    void Paint(engine::Vec2 screen, bool first);
    void End();
    /// Cells whose state differs from before they were first painted since the last save.
    int PaintedCells();
    /// Those cells with their marks now (flat index -> dug, blocked), for the board's save.
    std::map<int, BoardData::CellMarks> Painted();
    /// The board painted on (absent before the first stroke or once it is gone).
    TestCreateMultipleNodeRenderer* Board();
    /// The board was saved: what is painted now is the saved state. Only
    /// after a save that wrote it: a failed one leaves the painting unsaved.
    void Saved() { original.clear(); }
    /// Draws the dug cells as flat green squares (the dug overlay).
    static void DrawDug(TestCreateMultipleNodeRenderer* board, engine::GameObject* renderTransform,
                        engine::Overlay& overlay);

private:
    struct CellState {
        bool Dug = false, Blocked = false;
        bool operator==(const CellState&) const = default;
    };
    std::vector<CellState> read(TestCreateMultipleNodeRenderer* board) const;
    static void apply(TestCreateMultipleNodeRenderer* board, int index, CellState state);
    void stamp(CreatorUtilityMesh* brush, engine::GridPoint p);

    engine::Editor& editor;
    engine::Ref<TestCreateMultipleNodeRenderer> board;
    std::vector<CellState> before;
    bool stroking = false;
    engine::GridPoint last;
    std::map<int, CellState> original;  // cell index -> its state before the first stroke over it
};

/// The objects under a point of the game's screen, the likeliest first: a
/// character, its crowd's cell, an obstacle marker, then the board.
std::vector<engine::GameObject*> PickObjects(engine::Scene& scene, engine::Vec2 screen);
/// The outline of a selected object in the view.
void OutlineSelection(engine::Overlay& overlay, engine::GameObject* selected);

/// A character cell's crowd size, or -1 for an object without one.
int CrowdSizeOf(engine::GameObject* cell);
struct CrowdResize {
    bool Done = false;
    engine::GameObject* Copy = nullptr;  ///< a copy of the repeated entry that makes up the crowd
    int Count = 0;                       ///< that entry's number of copies now
    std::string Error;
};
/// Adds or removes characters of the cell's crowd in the running scene.
CrowdResize ResizeCrowd(engine::Scene& scene, engine::GameObject* cell, int size);

/// Copies the level now shown (its template file and its board data) into
/// new files with the next free number, adds the copy to the level list of
/// the scene's file and opens it. Nothing existing is overwritten.
engine::Status MakeNewLevel(engine::Editor& editor, engine::Scene& scene);
/// Starts the level as the player's first tap does, as it stands in the editor.
engine::Status PlayLevelFromHere();

}  // namespace burrow
