#pragma once
// The authoring brush: the dig brush with a mode, for painting a board while
// a level is made. Only the action on each cell of the disc differs.

#include "digging/DrowPatchController.h"

class CreatorUtilityMesh : public DrowPatchController {
    BURROW_COMPONENT(CreatorUtilityMesh)
public:
    enum class CurentDrowedType : int32_t { Drow = 0, Block = 1, Erase = 2, EraseBlock = 3, EraseFull = 4 };

    // Nothing sets it; DrowPatchController::Instance holds this brush too.
    static inline engine::Ref<CreatorUtilityMesh> Instance;
    CurentDrowedType curentDrow = CurentDrowedType::Drow;
    bool ShowBlocked = false;

    void SetDrowedAtTable(int x, int y) override;

protected:
    void OnDrawOverlay(engine::Overlay& overlay) override;
};
