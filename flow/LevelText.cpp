/*
 * Reads the stored level once, at start, so a later change does not show; a stored 0 reads as
 * level 1.
 */
#include "flow/LevelText.h"

#include <string>

#include "engine/core/Clamped.h"
#include "engine/core/GameObject.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(LevelText) { type.Field("Leveltxt", &LevelText::Leveltxt); }

void LevelText::Start() {
    if (!Leveltxt) Leveltxt = GetComponent<ui::Text>();
    if (Leveltxt) Leveltxt->Value = "level " + std::to_string(AddClamped(GamePrefs::GetCurrentLevel(), 1));
}
