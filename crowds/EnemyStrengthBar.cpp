#include "crowds/EnemyStrengthBar.h"

#include <algorithm>

#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "flow/FillBar.h"

using namespace engine;

BURROW_REGISTER(EnemyStrengthBar) { type.Field("Speed", &EnemyStrengthBar::Speed, {0.001, 1000}); }

int EnemyStrengthBar::strengthOf(const CharacterCell& cell) {
    if (cell.CellType != CharacterType::Enemy) return 0;  // beaten: the cell holds no crowd any more
    int n = 0;
    for (const auto& c : cell.CurentCharacters) {
        if (!c) continue;
        if (auto* boss = c->gameObject()->GetComponent<BossController>())
            n += std::max(boss->Health, 0);
        else
            ++n;  // as the crowd's counter counts: the fallen leave the list
    }
    return n;
}

float EnemyStrengthBar::Beaten() const {
    if (total <= 0) return 0;
    int left = 0;
    for (const auto& cell : enemies)
        if (cell) left += strengthOf(*cell);
    return std::clamp(1.f - float(left) / float(total), 0.f, 1.f);
}

void EnemyStrengthBar::FixedUpdate() {
    if (total <= 0) {
        // The level's cells come with its content: looked for until they are there.
        Scene* scene = Scene::Current();
        if (!scene) return;
        enemies.clear();
        for (CharacterCell* cell : scene->FindObjectsOfType<CharacterCell>()) {
            int n = strengthOf(*cell);
            if (n <= 0) continue;
            enemies.emplace_back(cell);
            total += n;
        }
        if (total <= 0) return;
    }
    float target = Beaten();
    float step = Speed * Time::DeltaTime();
    // The last kill fills the bar at once: full means won, and won means full.
    shown = target >= 1 ? 1 : std::min(target, shown + step);
    if (FillBar::Instance && FillBar::Instance->img) FillBar::Instance->img->FillAmount = shown;
}
