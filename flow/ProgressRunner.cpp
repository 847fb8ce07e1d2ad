#include "flow/ProgressRunner.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

BURROW_REGISTER(ProgressRunner) { type.Field("Fill", &ProgressRunner::Fill); }

void ProgressRunner::LateUpdate() {
    auto* r = gameObject()->GetComponent<ui::RectTransform>();
    if (!r || !Fill) return;
    // Anchored on the fill's parent (the bar), at the share the fill shows.
    float x = Fill->ClampedFill();
    r->AnchorMin.x = r->AnchorMax.x = x;
}
