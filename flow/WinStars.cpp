/*
 * Plays the win screen's stars from a single clock. Start fixes the star count, the missed reason
 * and each slot's size; Update adds the frame time, and show works out every star's picture and
 * size from the total.
 */
#include "flow/WinStars.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "flow/LevelStars.h"

using namespace engine;

BURROW_REGISTER(WinStars) {
    type.Field("Stars", &WinStars::Stars);
    type.Field("Reason", &WinStars::Reason);
    type.Field("Delay", &WinStars::Delay, {0, 3600});
    type.Field("Interval", &WinStars::Interval, {0, 3600});
    type.Field("LandTime", &WinStars::LandTime, {0.01f, 3600});
    type.Field("EarnedSprite", &WinStars::EarnedSprite);
    type.Field("MissingSprite", &WinStars::MissingSprite);
}

// Gives 1.8 at t = 0, 1.2 at 0.5 and 1 from t = 1 on.
float WinStars::LandScale(float t) {
    // Drops in large and settles on its slot.
    float u = 1 - std::clamp(t, 0.0f, 1.0f);
    return 1 + 0.8f * u * u;
}

std::string WinStars::ReasonLine(int stars, const std::string& missed) {
    if (stars >= 3 || missed.empty()) return "";
    return missed + " for " + std::to_string(stars + 1) + " stars";
}

void WinStars::Start() {
    const StarAward& a = LevelStars::Last;
    bool won = a.Valid && GameManager::Instance && GameManager::Instance->HasWon();
    stars = won ? a.Stars : 1;
    missed = won ? LevelStars::MissedReason(a, stars + 1) : "";
    for (auto& s : Stars) {
        auto* r = s ? s->gameObject()->GetComponent<ui::RectTransform>() : nullptr;
        // An empty slot gets an entry too, so sizes and Stars share their indices.
        sizes.push_back(r ? r->Size : Vec2{});
    }
    show();
}

void WinStars::Update() {
    time += Time::DeltaTime();
    show();
}

void WinStars::show() {
    int now = 0;
    for (size_t i = 0; i < Stars.size(); ++i) {
        if (!Stars[i]) continue;
        // With the default timings the second star (i = 1) appears at 0.85 s and settles at 1.1 s;
        // before its time t is negative.
        float t = (time - Delay - Interval * float(i)) / LandTime;
        bool earned = int(i) < stars && t >= 0;
        if (earned) ++now;
        Stars[i]->Sprite = earned ? EarnedSprite : MissingSprite;
        if (auto* r = Stars[i]->gameObject()->GetComponent<ui::RectTransform>(); r && i < sizes.size())
            r->Size = sizes[i] * (earned ? LandScale(t) : 1.0f);
    }
    // One signal per call, even when two stars appear in the same long frame.
    if (now > landed) Landed.Emit();
    landed = now;
    // Three stars at the default timings: 0.5 + 0.35 * 2 + 0.25 = 1.45 s.
    bool allLanded = time >= Delay + Interval * float(std::max(stars - 1, 0)) + LandTime;
    if (Reason) Reason->Value = allLanded ? ReasonLine(stars, missed) : "";
}
