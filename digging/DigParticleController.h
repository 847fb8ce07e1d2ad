#pragma once
// Spawns the dig particle effect, at most once per DelayTime seconds of real
// time however many cells are dug, tinted with the board's trench colour (the
// effect's own colours are shades of it).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"

class DigParticleController : public engine::Component {
    BURROW_COMPONENT(DigParticleController)
public:
    static inline engine::Ref<DigParticleController> Instance;
    engine::Ref<engine::GameObject> refParticles;
    float DelayTime = 0.1f;
    /// Every cell the brushes dig, where its particles would start, before the
    /// rate limit (sound and a marker under the finger listen).
    static inline engine::Signal<engine::Vec3> CellDug;

private:
    float OldTime = 0;

public:
    void AddParticles(engine::Vec3 pos);

protected:
    void Awake() override;
};
