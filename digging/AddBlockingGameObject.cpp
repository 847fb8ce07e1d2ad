/*
 * Has the brush convert this object's position to a grid point and marks that cell as blocked on
 * the brush's board, 1.2 s after Start if AddOnStart is set.
 */
#include "digging/AddBlockingGameObject.h"

#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"

using namespace engine;

BURROW_REGISTER(AddBlockingGameObject) {
    type.Command("Start", &AddBlockingGameObject::Start);
    type.Command("SetBlocked", &AddBlockingGameObject::SetBlocked);
}

void AddBlockingGameObject::Start() {
    // Late enough that the board has built its cells and the loader has run.
    if (AddOnStart) Invoke(&AddBlockingGameObject::SetBlocked, 1.2f);
}

void AddBlockingGameObject::SetBlocked() {
    DrowPatchController* brush = DrowPatchController::Instance.Get();
    // Without a brush or its board nothing is blocked, and the marker does not try again by
    // itself.
    if (!brush) return;
    GridPoint p = brush->CalculatePoint(transform()->Position());
    TestCreateMultipleNodeRenderer* board = brush->TestNode.Get();
    if (!board) return;
    board->SetBlocked(board->GetNormalIndex(p.x, p.y), true);
}
