#include "flow/Upgrades.h"

#include <algorithm>

#include "prefs/GamePrefs.h"

int Upgrades::PowerCap(int furthestLevel) { return std::clamp(furthestLevel / 10, 0, MaxPower); }

int Upgrades::PowerInPlay() {
    if (RunPower) return std::clamp(*RunPower, 0, MaxPower);
    // A stored level past a cap (an older store, a hand-set value) plays at the cap.
    return std::clamp(GamePrefs::GetCurentPowerUpgrade(), 0, PowerCap(GamePrefs::GetFurthestLevel()));
}
