#include "crowds/CharacterVisual.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/FigureRenderer.h"

using namespace engine;

BURROW_REGISTER(CharacterVisual) {
    type.Field("Particles", &CharacterVisual::Particles);
    type.Field("renderer", &CharacterVisual::renderer);
    type.Field("PlayerMaterialMaterial", &CharacterVisual::PlayerMaterialMaterial);
    type.Field("Ragdoll", &CharacterVisual::Ragdoll);
}

namespace {
// Bodies on o and on its descendants that are active in the scene.
void releaseBodies(GameObject* o, bool isRoot) {
    if (!isRoot && !o->ActiveInHierarchy()) return;
    std::vector<Rigidbody*> bodies;
    o->GetComponents(bodies);
    for (Rigidbody* b : bodies) b->SetKinematic(false);
    for (auto& child : o->Children())
        if (child->IsAlive()) releaseBodies(child.get(), false);
}
}  // namespace

void CharacterVisual::Dead() {
    if (Particles) {
        // Detached so the effect outlives the character's object.
        Particles->transform()->SetParent(nullptr, true);
        Particles->SetActive(true);
    }
    if (Ragdoll) {
        Ragdoll->SetActive(true);
        releaseBodies(gameObject(), true);
    }
}

void CharacterVisual::Colored() {
    if (renderer) renderer->Color = PlayerMaterialMaterial;
}
