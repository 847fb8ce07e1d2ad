/*
 * Waits for the brush's first struck cell, then runs a timer that fades the object's text and
 * image from the alphas read in Start.
 */
#include "digging/HintFade.h"

#include <algorithm>

#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"

using namespace engine;

BURROW_REGISTER(HintFade) {
    type.Field("Delay", &HintFade::Delay, {0, 60});
    type.Field("FadeTime", &HintFade::FadeTime, {0.01, 60});
}

void HintFade::Start() {
    if (auto* t = GetComponent<ui::Text>()) textAlpha = t->TextColor.a;
    if (auto* i = GetComponent<ui::Image>()) imageAlpha = i->ImageColor.a;
}

void HintFade::Update() {
    DrowPatchController* brush = DrowPatchController::Instance.Get();
    if (!brush) return;
    // Cells dug before the hint showed (the start screen's first strokes) count too.
    if (sinceDug < 0 && brush->CellsDug > 0) sinceDug = 0;
    if (sinceDug < 0) return;
    sinceDug += Time::DeltaTime();
    // With Delay 0.6 and FadeTime 0.5, a timer at 0.85 gives 1 - 0.5, half opacity.
    opacity = 1 - std::clamp((sinceDug - Delay) / FadeTime, 0.f, 1.f);
    apply();
}

// Scales the alphas kept by Start, not the current ones, so the fade does not compound each frame.
void HintFade::apply() {
    if (auto* t = GetComponent<ui::Text>()) t->TextColor.a = textAlpha * opacity;
    if (auto* i = GetComponent<ui::Image>()) i->ImageColor.a = imageAlpha * opacity;
}
