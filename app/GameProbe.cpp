#include "app/GameProbe.h"

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "flow/GameManager.h"
#include "flow/LevelStars.h"
#include "prefs/GamePrefs.h"

namespace burrow {

namespace {
// The stored level when the level scene came up: a win advances it.
int levelAtStart = -1;
}  // namespace

void SetStoredLevel(int level) { GamePrefs::SetCurrentLevel(level); }

void NoteLevelStarted() { levelAtStart = GamePrefs::GetCurrentLevel(); }

std::string ProbeOutcome() {
    GameManager* gm = GameManager::Instance.Get();
    if (!gm || gm->GamIsPlaing) return "running";
    // Not from the stored level: at the last level number a win leaves it as it was.
    return gm->HasWon() ? "won" : "lost";
}

int ProbeStoredLevel() { return GamePrefs::GetCurrentLevel(); }
int ProbeCoins() { return GamePrefs::GetCoins(); }

void ProbeStars(int& stars, int& coinsWon) {
    const StarAward& a = LevelStars::Last;
    stars = a.Valid ? a.Stars : 0;
    coinsWon = a.Valid ? a.CoinsWon : 0;
}

void ProbeBoard(int& dug, int& blocked) {
    dug = blocked = 0;
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    if (!board) return;
    for (auto& cell : board->Meshes) {
        if (!cell) continue;
        dug += cell->Drowed ? 1 : 0;
        blocked += cell->Blocked ? 1 : 0;
    }
}

}  // namespace burrow
