/*
 * Recolours the camera background, trenches, ground and shapes of the current scene with one
 * palette. Start first puts a trench view over each ground, then looks up the palette for the
 * stored level and applies it if there is one.
 */
#include "digging/WorldLook.h"

#include "board/GroundSurface.h"
#include "board/MeshPartRenderer.h"
#include "board/TrenchView.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/ShapeRenderer.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(WorldLook) { type.Field("Worlds", &WorldLook::Worlds); }

WorldPalette* WorldLook::PaletteFor(int levelIndex) const {
    std::vector<WorldPalette*> worlds;
    for (const auto& w : Worlds) worlds.push_back(w.Get());
    return WorldPalette::For(worlds, levelIndex);
}

void WorldLook::Apply(const WorldPalette& palette) {
    Scene* scene = Scene::Current();
    if (!scene) return;
    if (SceneCamera* cam = SceneCamera::Main()) cam->Background = palette.Grass;
    for (MeshPartRenderer* part : scene->FindObjectsOfType<MeshPartRenderer>())
        if (auto* r = part->GetComponent<MeshRenderer>()) r->Color = palette.Trench;
    for (GroundSurface* top : scene->FindObjectsOfType<GroundSurface>())
        if (auto* r = top->GetComponent<MeshRenderer>()) r->Color = palette.Sand;
    // Each swap pairs a colour to look for with its replacement. A shape takes its first match
    // only, so a new colour that is itself the start of another pair is not swapped again.
    auto swaps = palette.Swaps(true);
    if (swaps.empty()) return;
    for (ShapeRenderer* shape : scene->FindObjectsOfType<ShapeRenderer>())
        for (const auto& [from, to] : swaps)
            if (WorldPalette::SameColour(shape->Color, from)) {
                // The shape keeps its own alpha, so see-through scenery stays see-through.
                shape->Color = {to.r, to.g, to.b, shape->Color.a};
                break;
            }
}

void WorldLook::Start() {
    // The level's ground and trenches are drawn with smooth rims.
    if (Scene* scene = Scene::Current())
        for (GroundSurface* ground : scene->FindObjectsOfType<GroundSurface>()) TrenchView::ShowOver(*ground);
    if (WorldPalette* p = PaletteFor(GamePrefs::GetCurrentLevel())) Apply(*p);
}
