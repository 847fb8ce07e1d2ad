#include "digging/WorldLook.h"

#include <charconv>
#include <optional>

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

BURROW_REGISTER(WorldPalette) {
    type.Field("Name", &WorldPalette::Name);
    type.Field("FirstLevel", &WorldPalette::FirstLevel, {1, 1e9});
    type.Field("Grass", &WorldPalette::Grass);
    type.Field("Sand", &WorldPalette::Sand);
    type.Field("Trench", &WorldPalette::Trench);
    type.Field("From", &WorldPalette::From);
    type.Field("To", &WorldPalette::To);
}

BURROW_REGISTER(WorldLook) { type.Field("Worlds", &WorldLook::Worlds); }

namespace {
std::optional<Color> parseHex(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned v = 0;
    const char* end = s.data() + s.size();
    auto [at, error] = std::from_chars(s.data() + 1, end, v, 16);
    if (error != std::errc() || at != end) return std::nullopt;
    return Color::FromHex(v);
}

bool near(Color a, Color b) {
    auto d = [](float x, float y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) < 0.003f && d(a.g, b.g) < 0.003f && d(a.b, b.b) < 0.003f;
}
}  // namespace

WorldPalette* WorldLook::PaletteFor(int levelIndex) const {
    WorldPalette* best = nullptr;
    for (const auto& w : Worlds)
        if (w && w->FirstLevel - 1 <= levelIndex && (!best || w->FirstLevel > best->FirstLevel)) best = w.Get();
    return best;
}

void WorldLook::Apply(const WorldPalette& palette) {
    Scene* scene = Scene::Current();
    if (!scene) return;
    if (SceneCamera* cam = SceneCamera::Main()) cam->Background = palette.Grass;
    for (MeshPartRenderer* part : scene->FindObjectsOfType<MeshPartRenderer>())
        if (auto* r = part->GetComponent<MeshRenderer>()) r->Color = palette.Trench;
    for (GroundSurface* top : scene->FindObjectsOfType<GroundSurface>())
        if (auto* r = top->GetComponent<MeshRenderer>()) r->Color = palette.Sand;
    std::vector<std::pair<Color, Color>> swaps;
    for (size_t i = 0; i < palette.From.size() && i < palette.To.size(); ++i) {
        auto from = parseHex(palette.From[i]), to = parseHex(palette.To[i]);
        if (!from || !to) {
            Log::Warning("WorldPalette " + palette.Name + ": colour pair " + std::to_string(i) + " (\"" +
                         palette.From[i] + "\", \"" + palette.To[i] + "\") is not two #rrggbb colours; skipped");
            continue;
        }
        swaps.emplace_back(*from, *to);
    }
    if (swaps.empty()) return;
    for (ShapeRenderer* shape : scene->FindObjectsOfType<ShapeRenderer>())
        for (const auto& [from, to] : swaps)
            if (near(shape->Color, from)) {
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
