#include "crowds/CrowdCounter.h"

#include <string>

#include "crowds/CounterScale.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void CrowdCounter::Start() {
    // The first frame may come before the first physics step: the number and
    // its place are shown from the start (the count step still does the rest).
    int n = 0;
    if (Count(n) && n > 0 && text) text->Value = std::to_string(n);
    Vec3 at;
    if (Anchor(at) == Follow::At) transform()->SetPosition(at + Padding);
    showFiguresOnBadge();
}

void CrowdCounter::FixedUpdate() {
    UpdateCounter();
    SetPosition();
    if (!removed) showFiguresOnBadge();
}

void CrowdCounter::showFiguresOnBadge() {
    auto* badge = GetComponent<ui::Badge>();
    if (!badge) return;
    figures.clear();
    Figures(figures);
    // Rebuilt only when the crowd changes.
    bool same = figures.size() == badge->Crowd.size();
    for (size_t i = 0; same && i < figures.size(); ++i) same = badge->Crowd[i].Get() == figures[i];
    if (same) return;
    badge->Crowd.clear();
    for (GameObject* o : figures) {
        badge->Crowd.emplace_back(o);
        if (auto* fig = o->GetComponent<FigureRenderer>()) {
            badge->FigureHeight = fig->Height;
            // The brute's shoulders and arms reach much wider than a crowd figure's.
            badge->FigureWidth = fig->Height * (fig->Build != 0 ? 0.9f : 0.45f);
        }
    }
}

// Whether the crowd plays its win: a cell that won the deciding fight.
bool CrowdCounter::cheers(const std::vector<GameObject*>& crowd) {
    for (const GameObject* o : crowd)
        if (const auto* a = o->GetComponent<Animator>(); a && a->TriggerFireCount("Win") > 0) return true;
    return false;
}

void CrowdCounter::UpdateCounter() {
    int n = 0;
    if (!Count(n)) return;
    if (text) text->Value = std::to_string(n);
    if (n != oldNumber) UpdateScale(float(n));
    oldNumber = n;
    if (oldNumber <= 0 || CounterPlayStopped()) Dead();
}

void CrowdCounter::SetPosition() {
    Vec3 at;
    switch (Anchor(at)) {
        case Follow::At:
            transform()->SetPosition(at + Padding);
            break;
        case Follow::Stay:
            break;
        case Follow::Gone:
            Dead();
            break;
    }
}

void CrowdCounter::UpdateScale(float number) {
    if (!anim) return;
    float s = CounterScale(ScalePerCharacter * number, MinScale, MaxScale);
    anim->gameObject()->transform()->SetLocalScale({s, s, s});
}

void CrowdCounter::Dead() {
    // Once: the count step and the follow step may both end the counter in one physics step.
    if (removed) return;
    removed = true;
    // The winner's number stays drawn over its crowd while it cheers: the
    // player's after a win, the enemy's that beat it after a loss.
    if (oldNumber > 0 && CounterPlayStopped()) {
        figures.clear();
        Figures(figures);
        bool won = CountsThePlayer() ? GameManager::Instance->HasWon() : cheers(figures);
        if (auto* badge = GetComponent<ui::Badge>(); won && badge && !figures.empty()) badge->Linger(*figures.front());
    }
    OnDead.Invoke();
    Destroy(gameObject());
}
