/*
 * Flips the stored music setting on a click and redraws the picture from that setting, so the
 * component keeps no state of its own that could drift from the store.
 */
#include "flow/MusicButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(MusicButton) {
    type.Field("img", &MusicButton::img);
    type.Field("OnSprite", &MusicButton::OnSprite);
    type.Field("OffSprite", &MusicButton::OffSprite);
    type.Command("Click", &MusicButton::Click);
    type.Command("Refresh", &MusicButton::Refresh);
}

void MusicButton::Start() {
    // Drawn before the button is looked up, so the picture is right even where Button is absent.
    Refresh();
    if (auto* button = GetComponent<ui::Button>())
        button->OnClick.AddListener(this, &MusicButton::Click);
    else
        Log::Error("MusicButton: no Button on " + gameObject()->Name);
}

void MusicButton::Refresh() {
    if (img) img->Sprite = GamePrefs::GetMusic() ? OnSprite : OffSprite;
}

// The music reads the setting every frame (engine::audio::SetMusicGate) and fades.
void MusicButton::Click() {
    GamePrefs::SetMusic(!GamePrefs::GetMusic());
    Refresh();
}
