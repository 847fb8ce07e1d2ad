/*
 * Turns the crowds of two cells into single fights and settles the outcome. Fight copies both
 * lists, announces the pairing, sends the characters off with drawn fight times and starts a
 * routine that watches the two counts. Once a count reaches zero, the routine hands winner and
 * loser to FightIsFinish, which updates the cells, passes a loss on to Lose and emits Finished
 * last.
 */
#include "crowds/FightController.h"

#include <algorithm>
#include <vector>

#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "flow/GameManager.h"
#include "flow/RumbleManager.h"

using namespace engine;
using RumblePlugin::ImpactFeedback;
using RumblePlugin::RumbleManager;

BURROW_REGISTER(FightController) {
    type.Field("FightTimeMin", &FightController::FightTimeMin, {0, 3600});
    type.Field("FightTimeMax", &FightController::FightTimeMax, {0, 3600});
}

void FightController::Awake() { Instance = this; }

float FightController::drawFightTime() const { return Random::Range(FightTimeMin, FightTimeMax); }

void FightController::Fight(CharacterCell* baseCell, CharacterCell* enemyCell) {
    if (!baseCell || !enemyCell) return;
    // Copies of the lists as they stand when the counts are noted: with a
    // fight time of 0 a pair within reach dies inside GoFight, and dying takes
    // a character out of its cell's list at once.
    const std::vector<Ref<CharactersController>> B = baseCell->CurentCharacters;
    const std::vector<Ref<CharactersController>> E = enemyCell->CurentCharacters;
    const int b = int(B.size()), e = int(E.size());
    const int small = std::min(b, e), large = std::max(b, e);

    // Leaving here without a boss emits no signal and starts no watcher, so such a fight never
    // settles.
    if (enemyCell->BossCell) {
        BossController* boss = nullptr;
        if (e > 0 && E[0]) boss = E[0]->gameObject()->GetComponent<BossController>();
        if (!boss) {
            Log::Error("NotBoss");
            return;
        }
        const int h = boss->Health;
        const int n = b;
        Started.Emit(b, h);
        Paired.Emit(*baseCell, *enemyCell);
        // One real fight per point of Health: 5 characters against Health 3 send 0 to 2 into
        // GoFight and 3 and 4 into GoFackeFight.
        for (int j = 0; j < std::min(n, h); ++j) {
            float t = drawFightTime();
            if (B[j]) B[j]->GoFight(E[0].Get(), t);
        }
        if (n >= h)
            for (int i = std::max(h, 0); i < n; ++i) {
                float t = drawFightTime();
                if (B[i]) B[i]->GoFackeFight(E[0].Get(), t);
            }
    } else {
        Started.Emit(b, e);
        // Emitted before the first GoFight, since listeners read the cells' live lists, which a
        // death would shorten.
        Paired.Emit(*baseCell, *enemyCell);
        for (int i = 0; i < small; ++i) {
            // Drawn before the null check, so a missing character still uses up its random number
            // and later draws keep their place.
            float t = drawFightTime();
            if (B[i] && E[i]) B[i]->GoFight(E[i].Get(), t);
        }
        // Surplus characters need a partner in a real fight; with nobody on the
        // smaller side there is none to pick (the watcher settles at once).
        if (small > 0)
            for (int k = 0; k < large - small; ++k) {
                // With b = 5 and e = 3, characters 3 and 4 of B each draw a partner from E[0] to
                // E[2].
                float t = drawFightTime();
                int d = Random::Range(0, small);
                if (b > e) {
                    if (B[small + k] && E[d]) B[small + k]->GoFackeFight(E[d].Get(), t);
                } else {
                    if (E[small + k] && B[d]) E[small + k]->GoFackeFight(B[d].Get(), t);
                }
            }
    }
    StartRoutine(WaitForFightFinish(Ref<CharacterCell>(baseCell), Ref<CharacterCell>(enemyCell)));
}

Routine FightController::WaitForFightFinish(Ref<CharacterCell> baseCell, Ref<CharacterCell> enemyCell) {
    while (baseCell && enemyCell && baseCell->CharacterCount() > 0 && enemyCell->CharacterCount() > 0)
        co_await NextPhysicsStep{};
    // A cell that is gone ends the watch with no result: neither FightIsFinish nor Finished
    // follows.
    if (!baseCell || !enemyCell) co_return;
    // A draw (both gone together) is a loss.
    bool baseWin = baseCell->CharacterCount() > enemyCell->CharacterCount();
    if (baseWin)
        FightIsFinish(true, baseCell.Get(), enemyCell.Get());
    else
        FightIsFinish(false, enemyCell.Get(), baseCell.Get());
    co_await NextFrame{};
}

// The cells come as winner and loser, not base and enemy, and both must be non-null.
void FightController::FightIsFinish(bool baseWin, CharacterCell* WinedCell, CharacterCell* loseCell) {
    if (baseWin) {
        WinedCell->SetFree();
        loseCell->SetEmpty();
        if (BaseCellController::Instance) BaseCellController::Instance->CheckForWin();
    } else {
        loseCell->SetEmpty();
        Lose(WinedCell);
    }
    RumbleManager::Impact(ImpactFeedback::Medium);
    Finished.Emit(baseWin);
}

void FightController::Lose(CharacterCell* WinedCell) {
    if (GameManager::Instance) GameManager::Instance->Lose();
    WinedCell->SetWin();
}
