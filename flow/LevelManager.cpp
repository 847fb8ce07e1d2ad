#include "flow/LevelManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "flow/EndlessLevels.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(LevelManager) {
    type.Field("AutoInit", &LevelManager::AutoInit);
    type.Field("InitNeededLevel", &LevelManager::InitNeededLevel);
    type.Field("neededLevel", &LevelManager::neededLevel, {0, 1000000});
    type.Field("Levels", &LevelManager::Levels);
    type.Command("Init", &LevelManager::Init);
}

void LevelManager::Awake() {
    if (!AutoInit) return;
    // Must come before Init, which reads the level back from the store.
    if (InitNeededLevel) GamePrefs::SetCurrentLevel(neededLevel);
    Init();
}

bool LevelManager::IsEndless(int level) const {
    return EndlessLevels::Installed() && !Levels.empty() && level >= int(Levels.size());
}

void LevelManager::PrepareLevel(int level) {
    if (IsEndless(level)) EndlessLevels::Installed()->Prepare(level);
}

void LevelManager::Init() {
    int count = int(Levels.size());
    if (count == 0) {
        Log::Error("LevelManager: Levels holds no level template");
        return;
    }
    const int stored = GamePrefs::GetCurrentLevel();
    if (IsEndless(stored)) {
        if (GameObject* level = EndlessLevels::Installed()->Make(*gameObject()->GetScene(), stored)) {
            Instantiate(level);
            return;
        }
        // A level must be played: the list's own template stands in.
        Log::Error("LevelManager: level " + std::to_string(stored) + " past the list could not be made");
    }
    // A negative stored level (an edited store) still picks a template
    // instead of indexing before the list.
    int index = stored % count;
    if (index < 0) index += count;
    GameObject* level = Levels[size_t(index)].Get();
    if (!level) {
        if (Levels[size_t(index)].MakeFailed()) return;  // its reader has said what is wrong, once
        Log::Error("LevelManager: level template " + std::to_string(index) + " is missing");
        return;
    }
    Instantiate(level);
}
