/*
 * Writes animator parameters: "Move" is refreshed at each fixed step and on request, while fight,
 * win and death change when the matching setter is called.
 */
#include "crowds/CharacterAnimationController.h"

#include "crowds/CharactersController.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"

using namespace engine;

BURROW_REGISTER(CharacterAnimationController) {
    type.Field("anim", &CharacterAnimationController::anim);
    type.Field("controller", &CharacterAnimationController::controller);
}

// References already set are kept; empty ones are looked up on this object.
void CharacterAnimationController::Start() {
    if (!anim) anim = GetComponent<Animator>();
    if (!controller) controller = GetComponent<CharactersController>();
}

void CharacterAnimationController::FixedUpdate() { CalculateMoveType(); }

// Without an agent the velocity is zero, so "Move" turns false; without a controller it keeps its
// last value.
void CharacterAnimationController::CalculateMoveType() {
    if (!controller) return;
    Vec3 velocity = controller->Agent ? controller->Agent->Velocity() : Vec3{};
    if (anim) anim->SetBool("Move", IsMoving(velocity));
}

void CharacterAnimationController::SetFight() {
    if (anim) anim->SetBool("Fight", true);
}

void CharacterAnimationController::SetFree() {
    if (anim) anim->SetBool("Fight", false);
}

void CharacterAnimationController::SetWin() {
    if (anim) anim->SetTrigger("Win");
}

void CharacterAnimationController::SetDead() {
    if (anim) anim->Enabled = false;
}
