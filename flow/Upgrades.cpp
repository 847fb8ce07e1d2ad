/*
 * Prices and sells the two shop upgrades and settles the Power a level is played with. Look turns
 * the stored level and the economy numbers into an offer, and Buy acts on a fresh Look, so the
 * shop's display and the sale follow the same rules. Levels and coins are kept in GamePrefs.
 */
#include "flow/Upgrades.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "flow/EconomyTable.h"
#include "prefs/GamePrefs.h"

// The table's rule (one level per ten won), never past what a run can hold.
int Upgrades::PowerCap(int furthestLevel) {
    return std::min(EconomyTable::Current().PowerCap(furthestLevel), MaxPower);
}

int Upgrades::PowerInPlay() {
    // The run's own Power skips the furthest-level cap: 7 plays as 7 even with no level won.
    if (RunPower) return std::clamp(*RunPower, 0, MaxPower);
    // A stored level past a cap (an older store, a hand-set value) plays at the cap.
    return std::clamp(GamePrefs::GetCurentPowerUpgrade(), 0, PowerCap(GamePrefs::GetFurthestLevel()));
}

Upgrades::Offer Upgrades::Look(Kind kind) {
    const EconomyNumbers& e = EconomyTable::Current();
    Offer o;
    if (kind == Kind::Power) {
        const int won = GamePrefs::GetFurthestLevel();
        o.Max = std::min(e.MaxPower(), MaxPower);
        o.Level = std::clamp(GamePrefs::GetCurentPowerUpgrade(), 0, o.Max);
        o.Price = e.NextPowerPrice(o.Level);
        o.OnSale = o.Price > 0 && e.CanRaisePower(o.Level, won);
        // At level 2 of 10, with ten levels to a step, this is 30; 0 means no further level is
        // left to unlock.
        o.UnlockLevel = o.Level < o.Max ? (o.Level + 1) * EconomyNumbers::LevelsPerPowerLevel : 0;
    } else {
        o.Max = e.MaxOffline();
        o.Level = std::clamp(GamePrefs::GetOfflineEarnings(), 0, o.Max);
        o.Price = e.NextOfflinePrice(o.Level);
        o.OnSale = o.Price > 0;
    }
    return o;
}

Upgrades::Outcome Upgrades::Buy(Kind kind) {
    const Offer o = Look(kind);
    if (o.Price < 0) return Outcome::AtTop;
    if (!o.OnSale) return Outcome::Capped;
    if (!GamePrefs::CheckEnoughCoins(o.Price)) return Outcome::TooFewCoins;
    // DecreaseCoins returns a negative count when it refuses, having taken nothing, so the level
    // rises only once the price is paid.
    if (GamePrefs::DecreaseCoins(o.Price) < 0) return Outcome::TooFewCoins;
    if (kind == Kind::Power)
        GamePrefs::IncresePowerUpgrade();
    else
        GamePrefs::IncreseOfflineEarnings();
    engine::Log::Info(std::string(kind == Kind::Power ? "Power" : "Offline earnings") + " bought: level " +
                      std::to_string(o.Level + 1) + " for " + std::to_string(o.Price) + " coins");
    return Outcome::Bought;
}
