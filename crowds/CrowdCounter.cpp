#include "crowds/CrowdCounter.h"

#include <string>

#include "crowds/CounterScale.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void CrowdCounter::FixedUpdate() {
    UpdateCounter();
    SetPosition();
}

void CrowdCounter::UpdateCounter() {
    int n = 0;
    if (!Count(n)) return;
    if (text) text->Value = std::to_string(n);
    if (n != oldNumber) UpdateScale(float(n));
    oldNumber = n;
    if (oldNumber <= 0 || CounterPlayStopped()) Dead();
}

void CrowdCounter::SetPosition() {
    Vec3 at;
    switch (Anchor(at)) {
        case Follow::At:
            transform()->SetPosition(at + Padding);
            break;
        case Follow::Stay:
            break;
        case Follow::Gone:
            Dead();
            break;
    }
}

void CrowdCounter::UpdateScale(float number) {
    if (!anim) return;
    float s = CounterScale(ScalePerCharacter * number, MinScale, MaxScale);
    anim->gameObject()->transform()->SetLocalScale({s, s, s});
}

void CrowdCounter::Dead() {
    // Once: the count step and the follow step may both end the counter in one physics step.
    if (removed) return;
    removed = true;
    OnDead.Invoke();
    Destroy(gameObject());
}
