#pragma once
// Spawns the dig particle effect, at most once per DelayTime seconds of real
// time however many cells are dug.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class DigParticleController : public engine::Component {
    BURROW_COMPONENT(DigParticleController)
public:
    static inline engine::Ref<DigParticleController> Instance;
    engine::Ref<engine::GameObject> refParticles;
    float DelayTime = 0.1f;

private:
    float OldTime = 0;

public:
    void AddParticles(engine::Vec3 pos);

protected:
    void Awake() override;
};
