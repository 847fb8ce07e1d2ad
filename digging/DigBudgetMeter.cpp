/*
 * Each Update reads the brush's remaining dig budget and refreshes the meter only when that number
 * has changed.
 */
#include "digging/DigBudgetMeter.h"

#include <algorithm>

#include "digging/DrowPatchController.h"

using namespace engine;

BURROW_REGISTER(DigBudgetMeter) {
    type.Field("Root", &DigBudgetMeter::Root);
    type.Field("Fill", &DigBudgetMeter::Fill);
    type.Field("Label", &DigBudgetMeter::Label);
}

void DigBudgetMeter::Update() {
    DrowPatchController* brush = DrowPatchController::Instance.Get();
    const int left = brush ? brush->DigBudget : -1;
    // shown starts at -2, so even the -1 of a missing brush counts as a change and hides Root.
    if (left == shown) return;
    shown = left;
    if (Root) Root->SetActive(left >= 0);
    if (left < 0) return;
    // An editor may raise the budget past where the level started.
    const int start = std::max({brush->DigBudgetStart(), left, 1});
    // A budget raised from 50 to 80 shows 80/80, a full bar.
    if (Fill) Fill->FillAmount = float(left) / float(start);
    if (Label) Label->Value = left > 0 ? "Dirt " + std::to_string(left) : "Out of dirt";
}
