#pragma once
// A character's looks at the two moments that change them: death (loose
// particles and a ragdoll that physics takes over) and being collected (the
// player's material). Characters of the player's crowd wear the skin bought
// in the shop: at start when authored so, and once collected.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "prefs/EventList.h"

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
    // Set on the player's own characters: they put on the worn skin when they
    // start. Enemies and neutral crowds leave it off and never wear one.
    bool WearsPlayerSkin = false;

    void Dead();
    void Colored();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void wearPlayerSkin();
    // Once it wears the player's skin it follows every later choice.
    bool wearing = false;
    EventList<int>::Handle skinHandle = 0;
};
