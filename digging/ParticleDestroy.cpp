#include "digging/ParticleDestroy.h"

#include "engine/core/Scene.h"

BURROW_REGISTER(ParticleDestroy) { type.Field("time", &ParticleDestroy::time, {0, 1e6}); }

// The delay is fixed here: changing time later has no effect.
void ParticleDestroy::Start() { engine::Destroy(gameObject(), time); }
