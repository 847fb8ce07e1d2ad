/*
 * The setting lives only in GamePrefs: a click flips it there, and Refresh then picks the picture
 * from what the store returns, so this object holds no copy that could go stale.
 */
#include "flow/SoundButton.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(SoundButton) {
    type.Field("img", &SoundButton::img);
    type.Field("OnSprite", &SoundButton::OnSprite);
    type.Field("OffSprite", &SoundButton::OffSprite);
    type.Command("Click", &SoundButton::Click);
    type.Command("Refresh", &SoundButton::Refresh);
}

void SoundButton::Start() {
    Refresh();
    if (auto* button = GetComponent<ui::Button>())
        button->OnClick.AddListener(this, &SoundButton::Click);
    else
        Log::Error("SoundButton: no Button on " + gameObject()->Name);
}

void SoundButton::Refresh() {
    // With nothing stored GetSound returns true, so a first run shows OnSprite.
    if (img) img->Sprite = GamePrefs::GetSound() ? OnSprite : OffSprite;
}

void SoundButton::Click() {
    bool on = !GamePrefs::GetSound();
    GamePrefs::SetSound(on);
    // A jingle still ringing stops with the switch, not at its end.
    if (!on) audio::StopAll();
    Refresh();
}
