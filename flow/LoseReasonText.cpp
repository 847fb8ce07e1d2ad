/*
 * Copies the game manager's lose reason into a label, checking each frame but writing only on a
 * change; while the reason is empty the label keeps its own text.
 */
#include "flow/LoseReasonText.h"

#include "engine/core/GameObject.h"
#include "flow/GameManager.h"

BURROW_REGISTER(LoseReasonText) { type.Field("Label", &LoseReasonText::Label); }

void LoseReasonText::Start() {
    if (!Label) Label = GetComponent<engine::ui::Text>();
}

void LoseReasonText::Update() {
    if (!Label || !GameManager::Instance) return;
    const std::string& reason = GameManager::Instance->LoseReason();
    if (!reason.empty() && Label->Value != reason) Label->Value = reason;
}
