#pragma once
// The ring of stakes round a guard's pit: it stands while the guard blocks the
// pit and sinks into the ground when the guard is beaten.

#include "engine/core/Component.h"

class CharacterCell;

class GuardRing : public engine::Component {
    BURROW_COMPONENT(GuardRing)

public:
    engine::Ref<CharacterCell> Guard;
    float SinkTime = 0.6f;  ///< seconds

protected:
    void Update() override;

private:
    float fellAt = -1;
    engine::Vec3 scale{};
};
