/*
 * Keeps a collider in the Physics list from Awake to OnDestroy, and finds a hit's object through
 * its collider.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace engine {

GameObject* RaycastHit::HitObject() const { return HitCollider ? HitCollider->gameObject() : nullptr; }

void Collider::Awake() { Physics::Register(this); }
void Collider::OnDestroy() { Physics::Unregister(this); }

}  // namespace engine
