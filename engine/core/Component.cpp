/*
 * Passes a component's routine and delayed-call requests on to the current scene, which keeps the
 * schedule. With no current scene the requests do nothing, and StartRoutine returns an empty id.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

Component::~Component() {
    // A component with no routines left never asks for the scene here.
    if (!routines.empty() && Scene::Current()) Scene::Current()->StopAllRoutines(this);
}

Transform* Component::transform() const { return owner ? owner->transform() : nullptr; }

bool Component::IsActiveAndEnabled() const {
    // A destroyed component reads as inactive at once, even while its memory and owner remain.
    return IsAlive() && Enabled && owner && owner->ActiveInHierarchy();
}

RoutineId Component::StartRoutine(Routine r) {
    Scene* s = Scene::Current();
    if (!s || !IsAlive()) return {};
    return s->StartRoutine(this, std::move(r));
}

void Component::StopRoutine(RoutineId id) {
    if (Scene* s = Scene::Current()) s->StopRoutine(this, id);
}

void Component::StopAllRoutines() {
    if (Scene* s = Scene::Current()) s->StopAllRoutines(this);
}

void Component::scheduleCall(void (Component::*method)(), float delay) {
    if (Scene* s = Scene::Current()) s->ScheduleCall(this, method, delay);
}

void Component::CancelInvoke() {
    if (Scene* s = Scene::Current()) s->CancelCalls(this);
}

}  // namespace engine
