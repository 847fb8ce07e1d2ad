/*
 * Announces each reported cell on CellDug, then spawns the effect only if more than DelayTime has
 * passed since the last accepted call.
 */
#include "digging/DigParticleController.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(DigParticleController) {
    type.Field("refParticles", &DigParticleController::refParticles);
    type.Field("DelayTime", &DigParticleController::DelayTime, {0, 1e6});
}

void DigParticleController::Awake() { Instance = this; }

void DigParticleController::AddParticles(Vec3 pos) {
    CellDug.Emit(pos);
    float now = Time::RealTimeSinceStartup();
    // With a delay of 0.1, calls at 5.00, 5.05 and 5.12 spawn twice.
    if (now > OldTime + DelayTime) {
        OldTime = Time::RealTimeSinceStartup();
        // Not kept: the effect ends itself (ParticleDestroy on the template).
        if (refParticles) Instantiate(refParticles.Get(), pos, Quat::Identity());
    }
}
