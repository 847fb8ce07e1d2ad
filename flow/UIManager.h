#pragma once
// Switches the four screens of the level scene on the level flow's orders and
// hides the tutorial hint after the first level.

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"

class UIManager : public engine::Component {
    BURROW_COMPONENT(UIManager)

public:
    engine::Ref<engine::GameObject> StartUI;  // may be absent
    engine::Ref<engine::GameObject> MainUI;
    engine::Ref<engine::GameObject> WinUI;
    engine::Ref<engine::GameObject> LoseUI;
    float DelayToWin = 0;   // game seconds
    float DelayToLose = 0;  // game seconds
    static inline engine::Ref<UIManager> Instance;
    engine::EventHook OnWinEnabled;
    /// For views (the jingle, the sting): the win (true) or lose screen has just been shown.
    static inline engine::Signal<bool> OutcomeShown;
    /// For views: the first tap has switched to the play screen.
    static inline engine::Signal<> PlayShown;
    engine::Ref<engine::GameObject> BaseTutor;

    void PlayGame();
    void Win();
    void Lose();
    void SetWin();
    void SetLose();

protected:
    void Awake() override;
    void Start() override;

private:
    static void show(const engine::Ref<engine::GameObject>& screen, bool visible, const char* name);
};
