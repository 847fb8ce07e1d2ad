/*
 * A click inverts the stored vibration setting, and the picture is then chosen from the stored
 * value. A change made elsewhere shows only after a call to Refresh.
 */
#include "flow/VibrationButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(VibrationButton) {
    type.Field("img", &VibrationButton::img);
    type.Field("OnSprite", &VibrationButton::OnSprite);
    type.Field("OffSprtie", &VibrationButton::OffSprtie);
    type.Command("Click", &VibrationButton::Click);
    type.Command("Refresh", &VibrationButton::Refresh);
}

void VibrationButton::Start() {
    // Done before the button lookup, so the picture is right even on an object without a Button.
    Refresh();
    if (auto* button = GetComponent<ui::Button>())
        button->OnClick.AddListener(this, &VibrationButton::Click);
    else
        Log::Error("VibrationButton: no Button on " + gameObject()->Name);
}

void VibrationButton::Refresh() {
    if (img) img->Sprite = GamePrefs::GetVibrate() ? OnSprite : OffSprtie;
}

void VibrationButton::Click() {
    GamePrefs::SetVibrate(!GamePrefs::GetVibrate());
    Refresh();
}
