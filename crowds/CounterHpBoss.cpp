#include "crowds/CounterHpBoss.h"

#include <array>
#include <string>

#include "crowds/BossController.h"
#include "crowds/CounterScale.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

using namespace engine;

BURROW_REGISTER(CounterHpBoss) {
    type.Field("Padding", &CounterHpBoss::Padding);
    type.Field("OnDead", &CounterHpBoss::OnDead);
    type.Field("boss", &CounterHpBoss::boss);
    type.Field("text", &CounterHpBoss::text);
    type.Field("MinScale", &CounterHpBoss::MinScale, {-1e6, 1e6});
    type.Field("MaxScale", &CounterHpBoss::MaxScale, {-1e6, 1e6});
    type.Field("ScalePerCharacter", &CounterHpBoss::ScalePerCharacter, {-1e6, 1e6});
    type.Field("anim", &CounterHpBoss::anim);
}

void CounterHpBoss::FixedUpdate() {
    UpdateCounter();
    SetPosition();
    if (boss && !removed) ShowCrowdOnBadge(*this, std::array{boss});
}

void CounterHpBoss::UpdateCounter() {
    // A boss whose object is gone is handled by SetPosition.
    if (!boss) return;
    int n = boss->Health;
    if (text) text->Value = std::to_string(n);
    if (n != oldNumber) UpdateScale(float(n));
    oldNumber = n;
    if (oldNumber <= 0 || CounterPlayStopped()) Dead();
}

void CounterHpBoss::SetPosition() {
    if (!boss) {
        Dead();
        return;
    }
    transform()->SetPosition(boss->Position() + Padding);
}

void CounterHpBoss::UpdateScale(float number) {
    if (!anim) return;
    float s = CounterScale(ScalePerCharacter * number, MinScale, MaxScale);
    anim->gameObject()->transform()->SetLocalScale({s, s, s});
}

void CounterHpBoss::Dead() {
    if (removed) return;
    removed = true;
    OnDead.Invoke();
    Destroy(gameObject());
}
