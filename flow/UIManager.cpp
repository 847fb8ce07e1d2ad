/*
 * Turns the level's events into screen changes: PlayGame swaps screens at once, while Win and Lose
 * only schedule SetWin and SetLose after their delays. Each switch sets the screens first and
 * emits its signal last, so listeners find the new screen already shown.
 */
#include "flow/UIManager.h"

#include <string>

#include "engine/core/Log.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(UIManager) {
    type.Field("StartUI", &UIManager::StartUI);
    type.Field("MainUI", &UIManager::MainUI);
    type.Field("WinUI", &UIManager::WinUI);
    type.Field("LoseUI", &UIManager::LoseUI);
    type.Field("DelayToWin", &UIManager::DelayToWin, {0, 3600});
    type.Field("DelayToLose", &UIManager::DelayToLose, {0, 3600});
    type.Field("OnWinEnabled", &UIManager::OnWinEnabled);
    type.Field("BaseTutor", &UIManager::BaseTutor);
    type.Command("PlayGame", &UIManager::PlayGame);
    type.Command("SetWin", &UIManager::SetWin);
    type.Command("SetLose", &UIManager::SetLose);
}

// A screen the scene forgot is named in the log instead of crashing the game.
void UIManager::show(const Ref<GameObject>& screen, bool visible, const char* name) {
    if (screen)
        screen->SetActive(visible);
    else
        Log::Error(std::string("UIManager: ") + name + " is not set");
}

void UIManager::Awake() { Instance = this; }

void UIManager::Start() {
    // Level indexes start at 0, so the hint stays for index 0 and goes from 1 on.
    if (GamePrefs::GetCurrentLevel() >= 1) show(BaseTutor, false, "BaseTutor");
}

void UIManager::PlayGame() {
    // Tested here and not through show, because a scene without a start screen is no error to log.
    if (StartUI) StartUI->SetActive(false);
    show(MainUI, true, "MainUI");
    PlayShown.Emit();
}

void UIManager::Win() { Invoke(&UIManager::SetWin, DelayToWin); }

void UIManager::SetWin() {
    show(MainUI, false, "MainUI");
    show(WinUI, true, "WinUI");
    if (OnWinEnabled.HasListeners()) OnWinEnabled.Invoke();
    OutcomeShown.Emit(true);
}

void UIManager::Lose() { Invoke(&UIManager::SetLose, DelayToLose); }

void UIManager::SetLose() {
    show(MainUI, false, "MainUI");
    show(LoseUI, true, "LoseUI");
    OutcomeShown.Emit(false);
}
