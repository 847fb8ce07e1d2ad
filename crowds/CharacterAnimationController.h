#pragma once
// Turns a character's state into its animation parameters: "Move" from the
// agent's speed, "Fight", the "Win" trigger, and the machine switched off at death.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
}
class CharactersController;

class CharacterAnimationController : public engine::Component {
    BURROW_COMPONENT(CharacterAnimationController)
public:
    engine::Ref<engine::Animator> anim;
    engine::Ref<CharactersController> controller;

    void SetFree();
    void CalculateMoveType();
    void SetDead();
    void SetFight();
    void SetWin();

    // "Move" for an agent velocity: strictly faster than 0.1.
    static bool IsMoving(engine::Vec3 velocity) { return velocity.Length() > 0.1f; }

protected:
    void Start() override;
    void FixedUpdate() override;
};
