#pragma once
// The boss: a character that takes one point of damage per hit and dies when
// its Health runs out.

#include "crowds/CharactersController.h"

class BossController : public CharactersController {
    BURROW_COMPONENT(BossController)
public:
    int Health = 13;
    int MaxHealh = 13;

    void DealDamage() override;
    /// For views: a hit has taken one point of Health (it may have been the last).
    static inline engine::Signal<BossController&> Hit;
};
