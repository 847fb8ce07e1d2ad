#include "flow/Confetti.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(Confetti) {
    type.Field("Count", &Confetti::Count, {0, 400});
    type.Field("Duration", &Confetti::Duration, {0.01, 60});
    type.Field("PieceSize", &Confetti::PieceSize, {0.01, 1000});
}

namespace {
// A fixed scatter per piece: 0..1 from the piece's index and a salt.
float scatter(int i, int salt) {
    uint32_t h = uint32_t(i) * 2654435761u ^ uint32_t(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xffff) / 65535.f;
}

const Color kColours[] = {{0.98f, 0.32f, 0.33f, 1}, {1, 0.78f, 0.18f, 1}, {0.27f, 0.74f, 0.98f, 1},
                          {0.45f, 0.86f, 0.38f, 1}, {0.85f, 0.45f, 0.95f, 1}, {1, 1, 1, 1}};
}  // namespace

Confetti::Piece Confetti::PieceAt(int i, float t, Vec2 screen) const {
    Piece p;
    // Pieces leave in a burst over the first third, each falling at its own speed.
    float start = scatter(i, 1) * Duration * 0.35f;
    float u = t - start;
    if (u < 0) return p;
    float speed = screen.y / (Duration * (0.45f + 0.3f * scatter(i, 2)));
    float x0 = (scatter(i, 3) - 0.5f) * screen.x * 1.05f;
    float sway = (18 + 30 * scatter(i, 4)) * std::sin(u * (2.2f + 2.f * scatter(i, 5)) + scatter(i, 6) * 6.28f);
    p.At = {x0 + sway + (scatter(i, 7) - 0.5f) * 120 * u, -PieceSize + speed * u};
    p.Flip = std::cos(u * (5 + 6 * scatter(i, 8)) + scatter(i, 9) * 6.28f);
    // Fade over the last fifth of the show, or once below the bottom edge.
    float left = Duration - t;
    p.Opacity = p.At.y > screen.y + PieceSize ? 0 : std::clamp(left / (Duration * 0.2f), 0.f, 1.f);
    return p;
}

void Confetti::Start() {
    Scene* scene = Scene::Current();
    if (!scene) return;
    for (int i = 0; i < Count; ++i) {
        GameObject* o = scene->CreateObject("Confetti" + std::to_string(i), gameObject());
        auto* r = o->AddComponent<ui::RectTransform>();
        r->AnchorMin = r->AnchorMax = {0.5f, 1};
        r->Pivot = {0.5f, 0.5f};
        auto* img = o->AddComponent<ui::Image>();
        Color c = kColours[i % std::size(kColours)];
        c.a = 0;
        img->ImageColor = c;
        img->CornerRadius = i % 3 == 0 ? PieceSize : 2;  // some round, most paper strips
        pieces.emplace_back(img);
    }
    apply();
}

void Confetti::Update() {
    // Past the end every piece has been hidden: nothing is left to move.
    if (time >= Duration) return;
    time += Time::DeltaTime();
    apply();
}

void Confetti::apply() {
    ui::ScreenRect self = ui::RectTransform::RectOf(gameObject());
    float scale = ui::RectTransform::ScaleOf(gameObject());
    if (scale <= 0) return;
    Vec2 screen{self.Width / scale, self.Height / scale};
    for (size_t i = 0; i < pieces.size(); ++i) {
        ui::Image* img = pieces[i].Get();
        if (!img) continue;
        Piece p = PieceAt(int(i), time, screen);
        auto* r = img->gameObject()->GetComponent<ui::RectTransform>();
        bool strip = i % 3 != 0;
        float w = PieceSize * (strip ? 0.55f : 0.7f), h = PieceSize * (strip ? 1.1f : 0.7f);
        r->Offset = {p.At.x, -p.At.y};
        r->Size = {std::max(1.f, w * std::fabs(p.Flip)), h};
        img->ImageColor.a = p.Opacity;
    }
}
