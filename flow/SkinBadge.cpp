/*
 * Recolours the Badge on its object at start and whenever the worn skin changes.
 */
#include "flow/SkinBadge.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Badge.h"
#include "flow/PlayerSkins.h"

using namespace engine;

BURROW_REGISTER(SkinBadge) {}

void SkinBadge::Start() {
    auto* badge = gameObject()->GetComponent<ui::Badge>();
    if (!badge) return;
    // Saved before the first apply overwrites Fill, as skin 0 needs it back.
    authored = badge->Fill;
    handle = PlayerSkins::WornChanged.Add([this](int) { apply(); });
    listening = true;
    apply();
}

void SkinBadge::OnDestroy() {
    // Start returns early without a Badge, and then there is no handle to remove.
    if (listening) PlayerSkins::WornChanged.Remove(handle);
    listening = false;
}

void SkinBadge::apply() {
    auto* badge = gameObject()->GetComponent<ui::Badge>();
    if (!badge) return;
    int worn = PlayerSkins::Worn();
    badge->Fill = worn == 0 ? authored : PlayerSkins::All()[size_t(worn)].Body;
}
