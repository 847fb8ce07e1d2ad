#pragma once
// Shared by the crowd and boss counters.

#include <algorithm>

#include "crowds/CharactersController.h"
#include "engine/core/GameObject.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/Badge.h"
#include "flow/GameManager.h"

// s clamped to [min, max]; min wins if an author swapped the two.
inline float CounterScale(float s, float min, float max) { return std::max(min, std::min(s, max)); }

// Play has stopped (won or lost). Without a level flow there is nothing to stop.
inline bool CounterPlayStopped() { return GameManager::Instance && !GameManager::Instance->GamIsPlaing; }

// For the drawing only: the counter's badge learns which figures it counts,
// so that the badges of other crowds keep clear of them. The list is rebuilt
// only when the crowd changes.
template <typename Figures>
void ShowCrowdOnBadge(const engine::Component& counter, const Figures& figures) {
    auto* badge = counter.GetComponent<engine::ui::Badge>();
    if (!badge) return;
    size_t n = 0;
    bool same = true;
    for (const auto& f : figures) {
        if (!f) continue;
        same = same && n < badge->Crowd.size() && badge->Crowd[n].Get() == f->gameObject();
        ++n;
    }
    if (same && n == badge->Crowd.size()) return;
    badge->Crowd.clear();
    for (const auto& f : figures) {
        if (!f) continue;
        badge->Crowd.emplace_back(f->gameObject());
        if (auto* fig = f->gameObject()->template GetComponent<engine::FigureRenderer>()) {
            badge->FigureHeight = fig->Height;
            // The brute's shoulders and arms reach much wider than a crowd figure's.
            badge->FigureWidth = fig->Height * (fig->Build != 0 ? 0.9f : 0.45f);
        }
    }
}
