/*
 * Starts the bar empty and makes it reachable through Instance; an unset image is ignored.
 */
#include "flow/FillBar.h"

using namespace engine;

BURROW_REGISTER(FillBar) { type.Field("img", &FillBar::img); }

void FillBar::Start() {
    Instance = this;
    if (img) img->FillAmount = 0;
}

void FillBar::SetAmount(float amount) {
    if (img) img->FillAmount = amount;
}
