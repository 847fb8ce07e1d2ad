#include "engine/core/DrawnPlacement.h"

#include "engine/core/GameObject.h"

BURROW_REGISTER_AS(engine::DrawnPlacement, "DrawnPlacement") {
    type.Field("Offset", &engine::DrawnPlacement::Offset);
    type.Field("Facing", &engine::DrawnPlacement::Facing);
}

namespace engine {

Vec3 DrawnPlacement::DrawnPosition(const GameObject& o) {
    Vec3 at = o.transform()->Position();
    if (const auto* p = o.GetComponent<DrawnPlacement>(); p && p->Enabled) at += p->Offset;
    return at;
}

}  // namespace engine
