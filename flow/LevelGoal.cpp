/*
 * Registers the goal's fields and keeps the progress bar's end icon in step with it. The goal is
 * looked up on every call, so one that wakes late still counts.
 */
#include "flow/LevelGoal.h"

#include "engine/core/GameObject.h"

using namespace engine;

BURROW_REGISTER(LevelGoal) {
    type.Field("Boss", &LevelGoal::Boss);
    type.Field("Player", &LevelGoal::Player);
    type.Field("ParSurvivors", &LevelGoal::ParSurvivors, {-1, 1000000});
    type.Field("ParCells", &LevelGoal::ParCells, {-1, 1000000});
    type.Field("HintStroke", &LevelGoal::HintStroke);
}

BURROW_REGISTER(ProgressGoal) {
    type.Field("BossIcon", &ProgressGoal::BossIcon);
    type.Field("FlagIcon", &ProgressGoal::FlagIcon);
}

// Runs every late update, hence SetActive only on a change.
void ProgressGoal::show() {
    bool boss = LevelGoal::Instance && LevelGoal::Instance->Boss;
    if (BossIcon && BossIcon->ActiveSelf() != boss) BossIcon->SetActive(boss);
    if (FlagIcon && FlagIcon->ActiveSelf() != !boss) FlagIcon->SetActive(!boss);
}
