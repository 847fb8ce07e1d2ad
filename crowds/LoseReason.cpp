#include "crowds/LoseReason.h"

#include <string>

#include "crowds/FightController.h"
#include "engine/ui/Widgets.h"
#include "flow/GameManager.h"

using namespace engine;

BURROW_REGISTER(LoseReason) { type.Field("Tip", &LoseReason::Tip); }

std::string LoseReason::FightText(int mine, int theirs, const std::string& advice) {
    std::string text = "Your " + std::to_string(mine) + " met their " + std::to_string(theirs);
    return advice.empty() ? text : text + "\n" + advice;
}

void LoseReason::Awake() {
    if (Tip) advice = Tip->Value;
    started = FightController::Started.Connect([this](int b, int e) {
        mine = b;
        theirs = e;
    });
    finished = FightController::Finished.Connect([this](bool baseWin) { lostFight = lostFight || !baseWin; });
}

void LoseReason::OnDestroy() {
    if (started >= 0) FightController::Started.Disconnect(started);
    if (finished >= 0) FightController::Finished.Disconnect(finished);
    started = finished = -1;
}

void LoseReason::LateUpdate() {
    if (!Tip) return;
    // A lost fight ends the level at once: the counts noted last are its own.
    if (lostFight) {
        Tip->Value = FightText(mine, theirs, advice);
        return;
    }
    // A rule of the level that lost it (a gate, the dirt running out) says which, in place of the advice.
    if (!GameManager::Instance) return;
    const std::string& rule = GameManager::Instance->LoseReason();
    if (!rule.empty() && Tip->Value != rule) Tip->Value = rule;
}
