/*
 * Shows the stored coin count at start, then rewrites the label with the value each refresh event
 * passes.
 */
#include "flow/CoinsLabel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "prefs/GamePrefs.h"

BURROW_REGISTER(CoinsLabel) { type.Field("Label", &CoinsLabel::Label); }

void CoinsLabel::Start() {
    if (!Label) Label = GetComponent<engine::ui::Text>();
    show(GamePrefs::GetCoins());
    handle = GamePrefs::OnCoinsRefresgEvent.Add([this](int coins) { show(coins); });
    listening = true;
}

void CoinsLabel::OnDestroy() {
    // The listener captures this, so it must not outlive the component.
    if (listening) GamePrefs::OnCoinsRefresgEvent.Remove(handle);
    listening = false;
}

void CoinsLabel::show(int coins) {
    if (Label) Label->Value = std::to_string(coins);
}
