#include "flow/GameManager.h"

#include "analytics/LevelReports.h"
#include "engine/core/Clamped.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "flow/LevelGoal.h"
#include "flow/LevelReplay.h"
#include "flow/LevelManager.h"
#include "flow/LevelStars.h"
#include "flow/TimerManager.h"
#include "flow/UIManager.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(GameManager) {
    type.Field("GamIsPlaing", &GameManager::GamIsPlaing);
    type.Command("GameIsLoaded", &GameManager::GameIsLoaded);
    type.Command("Win", &GameManager::Win);
    type.Command("Lose", &GameManager::Lose);
    type.Command("PlayGame", &GameManager::PlayGame);
}

void GameManager::Awake() {
    Instance = this;
    LevelStars::Last = {};
    GamIsPlaing = true;
}

void GameManager::Start() { StartRoutine(waitForTap()); }

// Keeps waiting after the outcome too: a later tap still calls PlayGame.
Routine GameManager::waitForTap() {
    while (!isStart()) co_await EndOfFrame{};
    PlayGame();
}

// Held at this moment (a finger already down counts), and more than 300
// pixels below the top edge: the top band is left to the HUD's buttons. A
// screen that owns the pointer (the shop) keeps its taps from starting play.
bool GameManager::isStart() const {
    return Input::PointerHeld() && !Input::PointerOwnedByUi() &&
           float(Input::ScreenHeight()) - Input::PointerPosition().y > 300.0f;
}

void GameManager::PlayGame() {
    started = true;
    if (UIManager::Instance) UIManager::Instance->PlayGame();
}

void GameManager::GameIsLoaded() {
    loaded = true;
    if (GameWasLoaded.HasListeners()) GameWasLoaded.Invoke();
    SendLevelStartedEvent();
}

void GameManager::Win() { Win(-1, -1); }

void GameManager::Win(int survivors, int cellsDug) {
    if (wasSeted) return;
    wasSeted = true;
    won = true;
    bool replay = LevelReplay::IsReplay();
    SendLevelCompleteEvent();  // reads the level before it is advanced
    recordStars(survivors, cellsDug);
    // A replay goes back to the furthest level; otherwise the next one, and
    // the last level number there is stays the level to play.
    if (!replay) GamePrefs::SetCurrentLevel(AddClamped(GamePrefs::GetCurrentLevel(), 1));
    LevelReplay::Finish();
    // A next level past the list is made while the win panel shows.
    if (Scene* scene = gameObject()->GetScene())
        for (LevelManager* m : scene->FindObjectsOfType<LevelManager>()) m->PrepareLevel(GamePrefs::GetCurrentLevel());
    if (UIManager::Instance)
        UIManager::Instance->Win();
    else
        Log::Error("GameManager: no UIManager in the scene to show the win screen");
    GamIsPlaing = false;
}

// The play's stars against the level's par; the best of each level is kept
// and the total follows it.
void GameManager::recordStars(int survivors, int cellsDug) {
    // The stars are new bookkeeping: their writes must not shift the draws
    // that follow (the win's coins), so runs stay as they were.
    engine::Random::Untouched keepDraws;
    StarAward a;
    a.Valid = true;
    a.Level = GamePrefs::GetCurrentLevel();
    a.Survivors = survivors;
    a.CellsDug = cellsDug;
    if (LevelGoal* goal = LevelGoal::Instance.Get()) a.Par = {goal->ParSurvivors, goal->ParCells};
    a.Stars = LevelStars::Count(true, survivors, cellsDug, a.Par);
    a.Before = GamePrefs::GetStars(a.Level);
    if (a.Stars > a.Before) {
        GamePrefs::SetStars(a.Level, a.Stars);
        GamePrefs::SetBestScore(GamePrefs::TotalStars());
    }
    if (GamePrefs::GetFurthestLevel() <= a.Level) GamePrefs::SetFurthestLevel(AddClamped(a.Level, 1));
    LevelStars::Last = a;
}

void GameManager::Lose() {
    if (wasSeted) return;
    wasSeted = true;
    if (UIManager::Instance)
        UIManager::Instance->Lose();
    else
        Log::Error("GameManager: no UIManager in the scene to show the lose screen");
    GamIsPlaing = false;
    SendLevelFiledEvent();
    LevelReplay::Finish();  // after the report, which names the replayed level
}

void GameManager::Lose(std::string reason) {
    if (wasSeted) return;
    loseReason = std::move(reason);
    Log::Info("Lost: " + loseReason);
    Lose();
}

void GameManager::SendLevelStartedEvent() { LevelReports::SendLevelStarted(GamePrefs::GetCurrentLevel()); }

void GameManager::SendLevelCompleteEvent() {
    int index = GamePrefs::GetCurrentLevel();
    LevelReports::SendLevelComplete(index, TimerManager::GetTimeLength());
}

void GameManager::SendLevelFiledEvent() {
    int index = GamePrefs::GetCurrentLevel();
    LevelReports::SendLevelFiled(index, TimerManager::GetTimeLength());
}
