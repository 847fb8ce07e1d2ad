/*
 * Stamps board records onto a board, moved by ChangedPosition, and previews them as cubes. Load
 * and the overlay both place records through shifted, so the preview follows the same offset as
 * the stamp.
 */
#include "digging/PardLoaderUtility.h"

#include <cstdint>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/BoardSaverSeter.h"

using namespace engine;

BURROW_REGISTER(PardLoaderUtility) {
    type.Field("ChangedPosition", &PardLoaderUtility::ChangedPosition);
    type.Asset("Data", &PardLoaderUtility::DataName, &PardLoaderUtility::Data, &BoardData::LoadNamed);
    type.Field("Nodes", &PardLoaderUtility::Nodes);
    type.Field("RenderTransform", &PardLoaderUtility::RenderTransform);
    type.Command("Load", &PardLoaderUtility::Load);
}

void PardLoaderUtility::Awake() { LoadBoardDataField(DataName, Data); }

GridPoint PardLoaderUtility::shifted(int pos) const {
    // Without a board the result is the offset alone; both callers return before that can happen.
    GridPoint p = Nodes ? Nodes->GetPositionIndex(pos) : GridPoint{};
    return {ChangedPosition.x + p.x, ChangedPosition.y + p.y};
}

void PardLoaderUtility::Load() {
    if (!Data || !Nodes) return;
    for (const auto& record : Data->DataList) {
        GridPoint p = shifted(record.Pos);
        // Takes coordinates, while SetBlocked below takes a flat index. Marks are only added, so
        // stamping twice at different offsets leaves both stamps.
        if (record.Drowed) Nodes->SetDrowed(p.x, p.y);
        if (record.Blocked) {
            // Only the flat index is checked: a y past the row wraps into the next column.
            long long wide = (long long)p.x * Nodes->AmountOnRow + p.y;
            // With 10 cells to a row, (1, 12) gives 22, which is cell (2, 2). Values outside int
            // become -1 instead of wrapping.
            Nodes->SetBlocked((wide < INT32_MIN || wide > INT32_MAX) ? -1 : int(wide), true);
        }
    }
}

void PardLoaderUtility::OnDrawOverlay(Overlay& overlay) {
    if (!Data || !Nodes || !RenderTransform) return;
    Vec3 o = RenderTransform->transform()->Position();
    Vec3 s = RenderTransform->transform()->LocalScale();
    for (const auto& record : Data->DataList) {
        GridPoint p = shifted(record.Pos);
        Vec3 center{o.x + s.x * float(p.x) + s.x / 2, s.y / 2, o.z + s.y * float(p.y) + s.z / 2};
        if (record.Drowed) {
            overlay.CurrentColor = Color::Green();
            overlay.DrawCube(center, s);
        }
        // Not an else: a record with both marks gets both cubes, the red one drawn second.
        if (record.Blocked) {
            overlay.CurrentColor = Color::Red();
            overlay.DrawCube(center, s);
        }
    }
}
