/*
 * Gives each test its own preference store and two recording analytics services, installed as the
 * current ones for as long as the fixture lives. Both services append to one journal, so tests can
 * check the order of reports across them. MakeLevel builds the screens and managers with their
 * fields set before anything wakes, and the helpers turn screen flags and recorded events into
 * plain values. The tests then drive the level by frames, pointer input and direct calls on the
 * game manager.
 */
#pragma once
// A fresh scene with an in-memory preference store and recording analytics
// services installed, plus a small level scene built in code.

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/MemoryPrefStore.h"
#include "engine/platform/RecordingAnalytics.h"
#include "engine/platform/ScopedCurrent.h"
#include "flow/GameManager.h"
#include "flow/TimerManager.h"
#include "flow/UIManager.h"
#include "prefs/GamePrefs.h"
#include "tests/support/SceneFixture.h"

namespace engine {
// Readable failure messages for event lists.
inline void PrintTo(const AnalyticsEvent& e, std::ostream* os) {
    *os << e.Service << ":" << e.Name << "{";
    for (auto& p : e.Params) {
        *os << p.Name << "=";
        // The generic lambda prints whichever type the variant holds, so a new parameter type just
        // needs a stream operator.
        std::visit([os](auto& v) { *os << v; }, p.Value);
        *os << "(" << EventValueType(p.Value) << ") ";
    }
    *os << "}";
    if (e.ValueToSum) *os << " sum " << *e.ValueToSum;
}
}  // namespace engine

namespace flowtest {

class FlowFixture : public testsupport::SceneFixture {
protected:
    // The time scale is static, so it is set to 1 before the test and again after it. A test that
    // stops time would otherwise freeze the next one.
    FlowFixture() { engine::Time::SetTimeScale(1); }
    ~FlowFixture() override { engine::Time::SetTimeScale(1); }

    engine::MemoryPrefStore Store;
    // Holds a pointer to Store, so it must be declared after it: members are destroyed in reverse,
    // and the scope ends before the store does. The same holds for the journal, the services and
    // their scopes below.
    engine::ScopedCurrent<engine::PrefStore> StoreScope{&Store};
    std::vector<engine::AnalyticsEvent> Journal;  // both services, in report order
    engine::RecordingStatisticsService Stats{&Journal};
    engine::RecordingAppEventsService AppEvents{&Journal};
    engine::ScopedCurrent<engine::StatisticsService> StatsScope{&Stats};
    engine::ScopedCurrent<engine::AppEventsService> AppScope{&AppEvents};

    // The level controller's objects: screens, UIManager, TimerManager, GameManager.
    struct Level {
        engine::GameObject* StartUI;
        engine::GameObject* MainUI;
        engine::GameObject* WinUI;
        engine::GameObject* LoseUI;
        engine::GameObject* Tutor;
        UIManager* Screens;
        GameManager* Game;
    };
    // Leaves the level as at load: the start screen shown, the other three hidden. With the
    // default delays of 0 an outcome's screen needs just a few frames to appear.
    Level MakeLevel(float delayToWin = 0, float delayToLose = 0) {
        Level l;
        l.StartUI = Make("StartUI");
        l.MainUI = Make("MainUI");
        l.WinUI = Make("WinUI");
        l.LoseUI = Make("LoseUI");
        // A child of the start screen, so it disappears along with it.
        l.Tutor = Make("BaseTutor", l.StartUI);
        l.MainUI->SetActive(false);
        l.WinUI->SetActive(false);
        l.LoseUI->SetActive(false);
        scene->HoldAwake(true);  // authored fields are set before the components wake
        auto* ui = Make("UI");
        l.Screens = ui->AddComponent<UIManager>();
        l.Screens->StartUI = l.StartUI;
        l.Screens->MainUI = l.MainUI;
        l.Screens->WinUI = l.WinUI;
        l.Screens->LoseUI = l.LoseUI;
        l.Screens->BaseTutor = l.Tutor;
        l.Screens->DelayToWin = delayToWin;
        l.Screens->DelayToLose = delayToLose;
        auto* game = Make("Game");
        game->AddComponent<TimerManager>();
        l.Game = game->AddComponent<GameManager>();
        scene->HoldAwake(false);
        // The objects wake by hand after the hold is lifted, the screens' manager first and the
        // game's managers second.
        scene->AwakeAll(ui);
        scene->AwakeAll(game);
        return l;
    }

    // Which screens are shown, as "start main win lose" flags.
    static std::string Screens(const Level& l) {
        std::string s;
        // Reads each object's own flag in a fixed order, so "0010" means that just the win screen
        // is on.
        for (auto* o : {l.StartUI, l.MainUI, l.WinUI, l.LoseUI}) s += o->ActiveSelf() ? '1' : '0';
        return s;
    }

    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (auto& e : Journal) out.push_back(e.Service + ":" + e.Name);
        return out;
    }
    static int IntParam(const engine::AnalyticsEvent& e, const std::string& name) {
        for (auto& p : e.Params)
            if (p.Name == name) return std::get<int>(p.Value);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // -1 returned. A parameter found with another type than int makes std::get throw instead.
        ADD_FAILURE() << "no parameter " << name << " in " << e.Name;
        return -1;
    }
};

}  // namespace flowtest
