/*
 * Turns crowd state into a target and a planned stroke into pointer input. RuleTarget picks from
 * base.AnotherCells, using CrowdStrength to rank enemies. DragStroke sends engine::Input one point
 * per call and keeps no state: the caller holds progress, calls until it gets false, then calls
 * ReleasePointer to lift the pointer.
 */
#include "tools/PlayerHand.h"

#include <limits>

#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"

namespace burrow {

using engine::Vec2;
using engine::Vec3;
using Status = CharacterCell::CurentStatus;

int CrowdSize(const CharacterCell* c) {
    int n = 0;
    for (auto& ch : c->CurentCharacters)
        if (ch) ++n;
    return n;
}

// Falls back to the head count when BossCell is set but no live character carries a
// BossController.
int CrowdStrength(const CharacterCell* c) {
    if (c->BossCell)
        for (auto& ch : c->CurentCharacters)
            if (ch)
                if (auto* boss = ch->GetComponent<BossController>()) return boss->Health;
    return CrowdSize(c);
}

CharacterCell* RuleTarget(BaseCellController& base, Vec3 from) {
    auto free = [](CharacterCell* c, CharacterType type) {
        return c && c->curentStatus == Status::Free && c->CellType == type;
    };
    CharacterCell* nearest = nullptr;
    float nearestD = std::numeric_limits<float>::infinity();
    for (auto& r : base.AnotherCells) {
        CharacterCell* c = r.Get();
        if (!free(c, CharacterType::Collectable)) continue;
        float d = Vec3::Distance(from, c->PointPosition());
        if (d < nearestD) nearestD = d, nearest = c;
    }
    if (nearest) return nearest;
    CharacterCell* weakest = nullptr;
    for (auto& r : base.AnotherCells) {
        CharacterCell* c = r.Get();
        if (!free(c, CharacterType::Enemy)) continue;
        // On equal strength only a plain crowd displaces a boss: a boss with 12 health gives way
        // to a later crowd of 12, while two plain crowds of 12 keep the earlier.
        if (!weakest || CrowdStrength(c) < CrowdStrength(weakest) ||
            (CrowdStrength(c) == CrowdStrength(weakest) && !c->BossCell && weakest->BossCell))
            weakest = c;
    }
    // Null when neither pass found a free crowd.
    return weakest;
}

bool DragStroke(const std::vector<Vec2>& stroke, float& progress) {
    auto* brush = DrowPatchController::Instance.Get();
    auto* camera = engine::SceneCamera::Main();
    size_t seg = size_t(progress);
    // The whole part of progress is the segment, the fraction the place along it; n points make n
    // - 1 segments.
    if (!brush || !brush->RenderTransform || !camera || seg + 1 >= stroke.size()) return false;
    float t = progress - float(seg);
    Vec2 a = stroke[seg], b = stroke[seg + 1];
    Vec2 at = a + (b - a) * t;
    // The point the brush maps back to the cell.
    Vec3 o = brush->RenderTransform->transform()->Position();
    Vec3 s = brush->RenderTransform->transform()->LocalScale();
    Vec3 screen = camera->WorldToScreenPoint({o.x + s.x * at.x, 0, o.z + s.z * at.y});
    engine::Input::SetPointer(true, {screen.x, screen.y});
    float step = (b - a).Length();
    // Dividing by the segment's length keeps the pace in cells: a segment 2 cells long adds 0.25
    // per call. A zero-length one is stepped over whole, avoiding a division by zero.
    progress += step > 0 ? kHandDragSpeed / step : 1;
    return true;
}

void ReleasePointer() { engine::Input::SetPointer(false, engine::Input::PointerPosition()); }

}  // namespace burrow
