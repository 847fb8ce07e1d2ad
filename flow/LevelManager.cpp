#include "flow/LevelManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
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
    if (InitNeededLevel) GamePrefs::SetCurrentLevel(neededLevel);
    Init();
}

void LevelManager::Init() {
    int count = int(Levels.size());
    if (count == 0) {
        Log::Error("LevelManager: Levels holds no level template");
        return;
    }
    // A negative stored level (an edited store) still picks a template
    // instead of indexing before the list.
    int index = GamePrefs::GetCurrentLevel() % count;
    if (index < 0) index += count;
    GameObject* level = Levels[size_t(index)].Get();
    if (!level) {
        if (Levels[size_t(index)].MakeFailed()) return;  // its reader has said what is wrong, once
        Log::Error("LevelManager: level template " + std::to_string(index) + " is missing");
        return;
    }
    Instantiate(level);
}
