#include "crowds/CharacterVisual.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/FigureRenderer.h"
#include "flow/PlayerSkins.h"

using namespace engine;

BURROW_REGISTER(CharacterVisual) {
    type.Field("Particles", &CharacterVisual::Particles);
    type.Field("renderer", &CharacterVisual::renderer);
    type.Field("PlayerMaterialMaterial", &CharacterVisual::PlayerMaterialMaterial);
    type.Field("Ragdoll", &CharacterVisual::Ragdoll);
    type.Field("WearsPlayerSkin", &CharacterVisual::WearsPlayerSkin);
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

// A copy starts without the original's subscription.
void CharacterVisual::Awake() { wearing = false; }

void CharacterVisual::Start() {
    if (WearsPlayerSkin) wearPlayerSkin();
}

void CharacterVisual::OnDestroy() {
    if (wearing) PlayerSkins::WornChanged.Remove(skinHandle);
    wearing = false;
}

// A collected character joins the player's crowd: it takes the crowd's look.
void CharacterVisual::Colored() {
    if (renderer) renderer->Color = PlayerMaterialMaterial;
    wearPlayerSkin();
}

// The default skin keeps the authored player material; the others bring
// their own body colour and headwear. The death puff follows the body.
void CharacterVisual::wearPlayerSkin() {
    if (!wearing) {
        wearing = true;
        skinHandle = PlayerSkins::WornChanged.Add([this](int) { wearPlayerSkin(); });
    }
    if (!renderer) return;
    int index = PlayerSkins::Worn();
    const PlayerSkin& skin = PlayerSkins::All()[size_t(index)];
    Color body = index == 0 ? PlayerMaterialMaterial : skin.Body;
    renderer->Color = body;
    renderer->SecondaryColor = skin.Secondary;
    renderer->Accessory = skin.Accessory;
    renderer->AccessoryColor = skin.AccessoryColor;
    if (Particles)
        if (auto* puff = Particles->GetComponent<ParticleSystem>()) puff->StartColor = body;
}
