/*
 * Looks up an object's placement by scanning its components afresh on each call, so disabling one
 * takes effect at the next query.
 */
#include "engine/core/DrawnPlacement.h"

#include "engine/core/GameObject.h"

BURROW_REGISTER_AS(engine::DrawnPlacement, "DrawnPlacement") {
    type.Field("Offset", &engine::DrawnPlacement::Offset);
    type.Field("Facing", &engine::DrawnPlacement::Facing);
}

namespace engine {

const DrawnPlacement* DrawnPlacement::Of(const GameObject& o) {
    // By type, not by cast: nothing derives from a placement.
    for (const auto& c : o.Components())
        if (&c->Type() == &StaticType() && c->IsAlive() && c->Enabled) return static_cast<const DrawnPlacement*>(c.get());
    return nullptr;
}

Vec3 DrawnPlacement::DrawnPosition(const GameObject& o) {
    Vec3 at = o.transform()->Position();
    // Position (2, 0, 1) with Offset (0, 0, 3) gives (2, 0, 4).
    if (const DrawnPlacement* p = Of(o)) at += p->Offset;
    return at;
}

}  // namespace engine
