#include "digging/DigParticleController.h"

#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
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
    if (now > OldTime + DelayTime) {
        OldTime = Time::RealTimeSinceStartup();
        // Not kept: the effect ends itself (ParticleDestroy on the template).
        if (!refParticles) return;
        GameObject* fx = Instantiate(refParticles.Get(), pos, Quat::Identity());
        // Crumbs of the soil being dug: the trench's own colour, as the world paints it.
        auto* ps = fx ? fx->GetComponent<ParticleSystem>() : nullptr;
        const TestCreateMultipleNodeRenderer* board = TestCreateMultipleNodeRenderer::Instance.Get();
        if (ps && board)
            for (const auto& part : board->PartRenderer)
                if (const auto* r = part ? part->GetComponent<MeshRenderer>() : nullptr) {
                    // A little lighter: the lumps' shaded sides darken them again.
                    ps->Tint = {r->Color.r * 1.25f, r->Color.g * 1.25f, r->Color.b * 1.25f, 1};
                    break;
                }
    }
}
