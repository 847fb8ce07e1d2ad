/*
 * Flattens its own object from the first frame in which Guard is unset or no longer guards, and
 * switches the object off when SinkTime has passed; a negative fellAt means it still stands.
 */
#include "crowds/GuardRing.h"

#include <algorithm>

#include "crowds/CharacterCell.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(GuardRing) {
    type.Field("Guard", &GuardRing::Guard);
    type.Field("SinkTime", &GuardRing::SinkTime, {0, 60});
}

void GuardRing::Update() {
    if (fellAt < 0) {
        if (Guard && Guard->IsGuard()) return;
        fellAt = Time::GameTime();
        // Kept from the moment of the fall, because each later frame scales from this full height
        // and not from the last one.
        scale = transform()->LocalScale();
    }
    const float k = SinkTime > 0 ? std::clamp((Time::GameTime() - fellAt) / SinkTime, 0.f, 1.f) : 1.f;
    transform()->SetLocalScale({scale.x, scale.y * (1 - k * k), scale.z});
    if (k >= 1) gameObject()->SetActive(false);
}
