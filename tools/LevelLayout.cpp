/*
 * Builds a snapshot of the loaded level by reading the live scene objects and projecting their
 * positions through the main camera. The board gives the cell grid, then active obstacle markers
 * are laid over it, then the crowds, gates and dig budget are read. The brush's CalculatePoint
 * turns both marker and crowd positions into cells, so the two agree on the grid. The mechanics
 * list comes last because it is derived from the crowds, gates and budget already collected.
 */
#include "tools/LevelLayout.h"

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/Gate.h"
#include "digging/AddBlockingGameObject.h"
#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/SceneCamera.h"
#include "tools/PlayerHand.h"

namespace burrow {

using engine::GridPoint;
using engine::Vec2;
using engine::Vec3;

namespace {
std::string kindOf(const CharacterCell& c) {
    switch (c.CellType) {
    case CharacterType::Player: return "player";
    case CharacterType::Collectable: return "neutral";
    case CharacterType::Enemy: return c.BossCell ? "boss" : "enemy";
    case CharacterType::None: break;
    }
    return "none";
}
}  // namespace

bool MeasureLayout(float width, float height, LevelLayout& out) {
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    auto* brush = DrowPatchController::Instance.Get();
    auto* base = BaseCellController::Instance.Get();
    auto* camera = engine::SceneCamera::Main();
    if (!board || !brush || !base || !base->BaseCell || !camera || board->AmountOnRow <= 0) return false;
    const int n = board->AmountOnRow;
    // Filled locally and moved into out at the very end, so a false return leaves the caller's
    // layout untouched.
    LevelLayout l;
    l.Size = n;

    // The undug ground's top: the parts' mesh height Down, where the wall tops are.
    float top = 0;
    // The first part that exists sets the height for the whole board; with none, top stays 0.
    for (auto& part : board->PartRenderer)
        if (part) {
            top = part->transform()->TransformPoint({0, 0, float(Node::Down)}).y;
            break;
        }
    // Cell (x, y) spans [x, x + 1] on the board's local x and z.
    const Vec3 corners[4] = {{0, 0, 0}, {float(n), 0, 0}, {float(n), 0, float(n)}, {0, 0, float(n)}};
    for (int i = 0; i < 4; ++i) {
        Vec3 w = board->transform()->TransformPoint(corners[i]);
        // The height is replaced before projecting, since a corner at another height would land on
        // a different pixel under a tilted or perspective camera.
        w.y = top;
        Vec3 s = camera->WorldToScreenPoint(w, width, height);
        l.BoardCorners[size_t(i)] = {s.x, s.y};
    }

    l.Cells.assign(size_t(n), std::string(size_t(n), '.'));
    auto mark = [&](int x, int y, bool dug, bool blocked) {
        l.Cells[size_t(y)][size_t(x)] = dug ? (blocked ? '@' : 'o') : (blocked ? '#' : '.');
    };
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            size_t i = size_t(board->GetNormalIndex(x, y));
            MeshCreator* c = i < board->Meshes.size() ? board->Meshes[i].Get() : nullptr;
            // A cell without a mesh counts as blocked and undug, so it reads '#'.
            mark(x, y, c && c->Drowed, !c || c->Blocked);
        }
    if (engine::Scene* scene = engine::Scene::Current())
        for (AddBlockingGameObject* marker : scene->FindObjectsOfType<AddBlockingGameObject>()) {
            if (!marker->gameObject()->ActiveInHierarchy()) continue;
            GridPoint p = brush->CalculatePoint(marker->transform()->Position());
            if (p.x < 0 || p.y < 0 || p.x >= n || p.y >= n) continue;
            // Dug is read back from the grid before the cell is overwritten, so the marker adds
            // blocking without losing the dug state: 'o' becomes '@' and '.' becomes '#'. This
            // needs the grid pass above to have run.
            mark(p.x, p.y, l.Dug(p.x, p.y), true);
        }

    auto add = [&](const CharacterCell& c) {
        LayoutCrowd crowd;
        crowd.Kind = kindOf(c);
        crowd.Size = CrowdStrength(&c);
        Vec3 p = c.PointPosition();
        crowd.Cell = brush->CalculatePoint(p);
        Vec3 s = camera->WorldToScreenPoint(p, width, height);
        crowd.Screen = {s.x, s.y};
        if (c.IsGuard()) {
            crowd.Flags.push_back("guard");
            crowd.GuardRadius = c.GuardRadius;
        }
        if (c.Hunter && c.CellType == CharacterType::Enemy) crowd.Flags.push_back("hunter");
        l.Crowds.push_back(std::move(crowd));
    };
    // The player's crowd must go in first, as readers of Crowds rely on it. Empty references in
    // AnotherCells are skipped, so later crowds move up but keep their relative order.
    add(*base->BaseCell);
    for (auto& r : base->AnotherCells)
        if (auto* c = r.Get()) add(*c);

    // The mechanics the level uses, in a fixed order.
    auto flagged = [&](const char* flag) {
        for (auto& c : l.Crowds)
            for (auto& f : c.Flags)
                if (f == flag) return true;
        return false;
    };
    if (engine::Scene* scene = engine::Scene::Current())
        for (Gate* g : scene->FindObjectsOfType<Gate>()) {
            // Any effect other than Add or Double is reported as "remove".
            const char* effect = g->Effect == Gate::GateEffect::Add      ? "add"
                                 : g->Effect == Gate::GateEffect::Double ? "double"
                                                                         : "remove";
            l.Gates.push_back({effect, g->Amount, g->From, g->To});
        }
    l.DigBudget = brush->DigBudget;
    if (flagged("guard")) l.Mechanics.push_back("guard");
    if (!l.Gates.empty()) l.Mechanics.push_back("gate");
    if (flagged("hunter")) l.Mechanics.push_back("hunter");
    // A budget of 0 still counts as a limit and lists the mechanic; only a negative one, such as
    // -1, leaves it out.
    if (l.DigBudget >= 0) l.Mechanics.push_back("digBudget");
    out = std::move(l);
    return true;
}

}  // namespace burrow
