/*
 * Start records the card's laid-out offset, and each update then rewrites that offset from the
 * elapsed time, even after the slide has ended.
 */
#include "flow/PanelPop.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(PanelPop) {
    type.Field("Drop", &PanelPop::Drop, {-10000, 10000});
    type.Field("Duration", &PanelPop::Duration, {0.01, 10});
}

float PanelPop::Remaining(float t) {
    // Ease-out-back: reaches the place at about 60 %, overshoots a little, settles.
    t = std::clamp(t, 0.f, 1.f);
    const float c = 1.70158f;
    float u = t - 1;
    // At t = 0, u and the bracket are both -1, so the share is 1.
    return -(u * u * ((c + 1) * u + c));
}

void PanelPop::Start() {
    if (auto* r = gameObject()->GetComponent<ui::RectTransform>()) place = r->Offset;
    apply();
}

void PanelPop::Update() {
    time += Time::DeltaTime();
    apply();
}

void PanelPop::apply() {
    auto* r = gameObject()->GetComponent<ui::RectTransform>();
    if (!r) return;
    // A zero Duration skips the division and puts the card in place at once.
    float t = Duration > 0 ? time / Duration : 1;
    r->Offset = {place.x, place.y - Drop * Remaining(t)};
}
