/*
 * Replaces the base class's death on the first hit: Health 13 lasts thirteen hits, Hit preceding
 * Dead().
 */
#include "crowds/BossController.h"

BURROW_REGISTER(BossController) {
    type.Inherit<CharactersController>();
    type.Field("Health", &BossController::Health, {-1000000, 1000000});
    type.Field("MaxHealh", &BossController::MaxHealh, {-1000000, 1000000});
}

void BossController::DealDamage() {
    Health -= 1;
    Hit.Emit(*this);
    if (Health <= 0) Dead();
}
