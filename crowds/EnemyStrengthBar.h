#pragma once
// Fills the level's progress bar with the share of the enemies' strength that
// has been beaten: every enemy character and every point of a boss's Health
// count once, so the bar is full only when the last fight is won. A view: it
// reads the cells and writes nothing but the bar.

#include <vector>

#include "engine/core/Component.h"

class CharacterCell;

class EnemyStrengthBar : public engine::Component {
    BURROW_COMPONENT(EnemyStrengthBar)
public:
    /// How fast the bar closes on the beaten share, in bar lengths per second:
    /// a kill slides the bar rather than jumping it. [Limit: > 0]
    float Speed = 1.5f;

    /// The share of the level's enemy strength beaten so far, 0..1 (0 on a
    /// level without enemies).
    float Beaten() const;

protected:
    void FixedUpdate() override;

private:
    static int strengthOf(const CharacterCell& cell);
    std::vector<engine::Ref<CharacterCell>> enemies;
    int total = 0;
    float shown = 0;
};
