#pragma once
// Ends a short-lived effect object time seconds after it starts.

#include "engine/core/Component.h"

class ParticleDestroy : public engine::Component {
    BURROW_COMPONENT(ParticleDestroy)
public:
    float time = 2;

protected:
    void Start() override;
};
