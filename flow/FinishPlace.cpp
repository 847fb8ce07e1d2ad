#include "flow/FinishPlace.h"

#include <cmath>

#include "flow/FillBar.h"

using namespace engine;

BURROW_REGISTER(FinishPlace) {
    type.Field("RefTransform", &FinishPlace::RefTransform);
    type.Field("StartDistance", &FinishPlace::StartDistance, {0, 1e6});
}

void FinishPlace::FixedUpdate() {
    if (wasFilled) return;
    if (!RefTransform) return;  // nothing to measure against
    float d = Vec3::Distance(transform()->Position(), RefTransform->transform()->Position());
    if (!wasInit) {
        wasInit = true;
        StartDistance = d;
        return;
    }
    // Moving away counts the same way through the absolute value.
    // Starting on the reference means the way is already done (and avoids 0 / 0).
    float progress = StartDistance > 0 ? std::fabs(1.0f - d / StartDistance) : 1.0f;
    if (progress > 0.97f) {
        wasFilled = true;
        progress = 1;
    }
    if (FillBar::Instance && FillBar::Instance->img) FillBar::Instance->img->FillAmount = progress;
}
