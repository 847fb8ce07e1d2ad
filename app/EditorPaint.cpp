/*
 * Turns pointer drags into brush stamps on a board of cells and each drag into one undo entry.
 * Paint snapshots every cell's state when a stroke begins, then stamps along the drag; End
 * compares that snapshot with the board and records just the cells that differ. The two share the
 * stroke flag, the snapshot and the last point, so End must follow the final Paint. A second
 * record, filled by End, keeps each cell's earliest state for telling what is unsaved.
 */
#include <cstdlib>

#include "app/EditorTools.h"
#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/CreatorUtilityMesh.h"
#include "engine/core/Layers.h"
#include "engine/editor/Editor.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"

#if defined(BURROW_HAS_EDITOR)

namespace burrow {

using namespace engine;

// Slots with no mesh keep the default state, neither dug nor blocked, so indexes still match
// Meshes.
std::vector<BoardPainter::CellState> BoardPainter::read(TestCreateMultipleNodeRenderer* b) const {
    std::vector<CellState> cells(b->Meshes.size());
    for (size_t i = 0; i < b->Meshes.size(); ++i)
        if (MeshCreator* c = b->Meshes[i].Get()) cells[i] = {c->Drowed, c->Blocked};
    return cells;
}

void BoardPainter::apply(TestCreateMultipleNodeRenderer* b, int i, CellState s) {
    if (i < 0 || size_t(i) >= b->Meshes.size()) return;
    MeshCreator* c = b->Meshes[size_t(i)].Get();
    if (!c) return;
    if (c->Drowed != s.Dug) {
        if (s.Dug) {
            // A blocked cell refuses to be dug: lift the block for the dig.
            b->SetBlocked(i, false);
            b->SetDrowed(i);
        } else {
            b->Erase(i);
        }
    }
    // Comes last because digging above clears the block; this puts back the wanted one.
    b->SetBlocked(i, s.Blocked);
}

void BoardPainter::stamp(CreatorUtilityMesh* brush, GridPoint p) { brush->Drow(p.x, p.y, brush->PixelSize); }

void BoardPainter::Paint(Vec2 screen, bool first) {
    auto* brush = static_cast<CreatorUtilityMesh*>(editor.Brush());
    SceneCamera* camera = SceneCamera::Main();
    if (!brush || !brush->TestNode || !brush->RenderTransform || !camera) return;
    if (first || !stroking || board.Get() != brush->TestNode.Get()) {
        // The recorded indexes belong to the previous board and would mean other cells here.
        if (board.Get() != brush->TestNode.Get()) original.clear();  // a new level
        board = brush->TestNode.Get();
        before = read(board.Get());
        stroking = false;
    }
    RaycastHit hit;
    // A miss leaves the stroke as it was: a press off the ground begins stamping at the first
    // later hit.
    if (!Physics::Raycast(camera->ScreenPointToRay(screen), hit, Infinity, Layers::GetMask("Ground"))) return;
    GridPoint p = brush->CalculatePoint(hit.Point);
    if (!stroking) {
        stamp(brush, p);
    } else {
        // A fast drag moves several cells a frame: stamp every cell on the way.
        int steps = std::max(std::abs(p.x - last.x), std::abs(p.y - last.y));
        // Starts at 1 since last is already stamped. From (2,5) to (5,6), steps is 3 and the
        // stamps fall on (3,5), (4,5) and (5,6). With no movement steps is 0, so nothing is
        // stamped or divided.
        for (int k = 1; k <= steps; ++k)
            stamp(brush, {last.x + (p.x - last.x) * k / steps, last.y + (p.y - last.y) * k / steps});
    }
    stroking = true;
    last = p;
}

void BoardPainter::End() {
    TestCreateMultipleNodeRenderer* b = board.Get();
    if (!stroking || !b) {
        stroking = false;
        return;
    }
    stroking = false;
    std::vector<CellState> after = read(b);
    struct Change {
        int Index;
        CellState From, To;
    };
    // Shared, so the undo and redo closures use one list that outlives this call.
    auto changes = std::make_shared<std::vector<Change>>();
    for (size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (!(after[i] == before[i])) {
            changes->push_back({int(i), before[i], after[i]});
            original.try_emplace(int(i), before[i]);
        }
    if (changes->empty()) return;
    Ref<TestCreateMultipleNodeRenderer> target(b);
    auto set = [target, changes](bool undo) {
        return [target, changes, undo] {
            TestCreateMultipleNodeRenderer* t = target.Get();
            // The closures may run after the board is gone; false reports that nothing was
            // applied.
            if (!t) return false;
            for (const Change& c : *changes) apply(t, c.Index, undo ? c.From : c.To);
            return true;
        };
    };
    std::string mode = editor.BrushMode();
    editor.PushUndo(
        {mode + " stroke over " + std::to_string(changes->size()) + " cell" + (changes->size() == 1 ? "" : "s"),
         set(true), set(false), ""});
    editor.History().Close();
}

// Compares live state with the recorded one, so a cell whose stroke was undone stays in the record
// but adds 0. Newly painted cells count once End has run.
int BoardPainter::PaintedCells() {
    TestCreateMultipleNodeRenderer* b = board.Get();
    if (!b) {
        original.clear();
        return 0;
    }
    int n = 0;
    for (auto& [i, state] : original)
        if (MeshCreator* c = size_t(i) < b->Meshes.size() ? b->Meshes[size_t(i)].Get() : nullptr)
            n += !(CellState{c->Drowed, c->Blocked} == state);
    return n;
}

TestCreateMultipleNodeRenderer* BoardPainter::Board() { return board.Get(); }

std::map<int, BoardData::CellMarks> BoardPainter::Painted() {
    std::map<int, BoardData::CellMarks> out;
    TestCreateMultipleNodeRenderer* b = board.Get();
    if (!b) return out;
    for (auto& [i, state] : original)
        if (MeshCreator* c = size_t(i) < b->Meshes.size() ? b->Meshes[size_t(i)].Get() : nullptr)
            if (!(CellState{c->Drowed, c->Blocked} == state)) out[i] = {c->Drowed, c->Blocked};
    return out;
}

// The board's y runs along world z, hence s.y there. With origin 0 and scale 1, cell (3,4) is
// drawn at x 3.5, z 4.5, and the 0.8 factor leaves gaps between neighbours.
void BoardPainter::DrawDug(TestCreateMultipleNodeRenderer* b, GameObject* renderTransform, Overlay& overlay) {
    if (!b || !renderTransform) return;
    Vec3 o = renderTransform->transform()->Position();
    Vec3 s = renderTransform->transform()->LocalScale();
    overlay.CurrentColor = {0.25f, 0.95f, 0.35f, 0.55f};
    for (const auto& ref : b->Meshes)
        if (MeshCreator* c = ref.Get(); c && c->Drowed)
            overlay.DrawCube({o.x + s.x * (float(c->pos.x) + 0.5f), 0.05f, o.z + s.y * (float(c->pos.y) + 0.5f)},
                             {s.x * 0.8f, 0.1f, s.y * 0.8f});
}

}  // namespace burrow

#endif
