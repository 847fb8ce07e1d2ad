#pragma once
// A character's looks at the two moments that change them: death (loose
// particles and a ragdoll that physics takes over) and being collected (the
// player's material).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class FigureRenderer;
}

class CharacterVisual : public engine::Component {
    BURROW_COMPONENT(CharacterVisual)
public:
    engine::Ref<engine::GameObject> Particles;
    // The body's renderer: the posed figure, whose material is a colour.
    engine::Ref<engine::FigureRenderer> renderer;
    engine::Color PlayerMaterialMaterial{0.2f, 0.45f, 0.95f, 1};
    engine::Ref<engine::GameObject> Ragdoll;

    void Dead();
    void Colored();
};
