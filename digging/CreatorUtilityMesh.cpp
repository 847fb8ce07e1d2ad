/*
 * Applies the chosen mode to board cells and marks blocked ones in the overlay. The inherited
 * brush calls SetDrowedAtTable for each cell of its disc, so a stroke paints whole discs. Drow
 * mode passes coordinates to the board and may ask for particles; the other modes use a flat index
 * and ask for none.
 */
#include "digging/CreatorUtilityMesh.h"

#include <cstdint>

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"

using namespace engine;

BURROW_REGISTER(CreatorUtilityMesh) {
    type.Inherit<DrowPatchController>();
    type.Enum("curentDrow", &CreatorUtilityMesh::curentDrow,
              {{"Drow", CreatorUtilityMesh::CurentDrowedType::Drow},
               {"Block", CreatorUtilityMesh::CurentDrowedType::Block},
               {"Erase", CreatorUtilityMesh::CurentDrowedType::Erase},
               {"EraseBlock", CreatorUtilityMesh::CurentDrowedType::EraseBlock},
               {"EraseFull", CreatorUtilityMesh::CurentDrowedType::EraseFull}});
    type.Field("ShowBlocked", &CreatorUtilityMesh::ShowBlocked);
}

void CreatorUtilityMesh::SetDrowedAtTable(int x, int y) {
    if (!TestNode) return;
    int n = TestNode->AmountOnRow;
    if (curentDrow == CurentDrowedType::Drow) {
        // Particles follow only when the board answers true for this cell.
        if (!TestNode->SetDrowedAt(x, y)) return;
        askForParticles(x, y);
        return;
    }
    // Only the flat index is checked by the board, so a y off the row reaches
    // the neighbouring x column; computed wide so it cannot overflow.
    long long wide = (long long)x * n + y;
    // With 84 cells to a row, (2, 5) gives 173, while (2, -1) gives 167, the index of (1, 83). A
    // result outside int becomes -1, so the cast cannot wrap onto a real cell.
    int i = (wide < INT32_MIN || wide > INT32_MAX) ? -1 : int(wide);
    switch (curentDrow) {
        case CurentDrowedType::Block:
            TestNode->SetBlocked(i, true);
            break;
        case CurentDrowedType::Erase:
            TestNode->Erase(i);
            break;
        case CurentDrowedType::EraseBlock:
            TestNode->SetBlocked(i, false);
            break;
        case CurentDrowedType::EraseFull:
            TestNode->Erase(i);
            TestNode->SetBlocked(i, false);
            break;
        default:
            break;
    }
}

void CreatorUtilityMesh::OnDrawOverlay(Overlay& overlay) {
    if (!ShowBlocked || !TestNode || !RenderTransform) return;
    Vec3 o = RenderTransform->transform()->Position();
    Vec3 s = RenderTransform->transform()->LocalScale();
    overlay.CurrentColor = Color::Red();
    for (auto& cell : TestNode->Meshes) {
        MeshCreator* c = cell.Get();
        if (!c || !c->Blocked) continue;
        // The halves move the sphere from the cell's corner to its middle: at origin 0 and scale
        // 1, cell (3, 4) is drawn at (3.5, 0.5, 4.5).
        overlay.DrawSphere(
            {o.x + s.x * float(c->pos.x) + s.x * 0.5f, s.y * 0.5f, o.z + s.y * float(c->pos.y) + s.z * 0.5f}, 0.5f);
    }
}
