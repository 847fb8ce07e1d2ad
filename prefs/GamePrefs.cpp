/*
 * Reads and writes the player's saved values through xPrefs, with a default for each one that was
 * never set. Most accessors are a single read or write under a fixed key; stars and bought skins
 * have one key per index, built from a prefix and the number. Coin changes go further: they write
 * the new count, tell the listeners and then save the store. The other setters do not call Save
 * themselves. Sums are made in 64 bits and clamped, so counters stop at the int limits instead of
 * wrapping.
 */
#include "prefs/GamePrefs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "prefs/xPrefs.h"

// Registers no fields, since the data lives in the preference store and not in the component.
BURROW_REGISTER(GamePrefs) {}

namespace {
// Counts near the int limits (reachable with the prefs tool) must not overflow:
// a sum that does not fit stops at the nearest limit.
int clampedSum(int64_t sum) { return int(std::clamp<int64_t>(sum, INT_MIN, INT_MAX)); }
}  // namespace

// The fixed keys with the type and default the prefs command uses to read them. Each default must
// match the one in its getter below, or the command would show another value than the game uses
// for an unset key. The per-index star and skin keys are not in the list.
const std::vector<GamePrefs::Item>& GamePrefs::Items() {
    static const std::vector<Item> items = {
        {COINS_KEY, ItemType::Int, 0},
        {BEST_SCORE_KEY, ItemType::Int, 0},
        {CURRENT_LEVEL_KEY, ItemType::Int, 0},
        {Sound, ItemType::Bool, 1},
        {Music, ItemType::Bool, 1},
        {Vibrate, ItemType::Bool, 1},
        {CurentPowers, ItemType::Int, 0},
        {OfflineEarningsUpgrade, ItemType::Int, 0},
        {CurentCharacterSkin, ItemType::Int, 0},
        {OldLvlGetedSkin, ItemType::Int, 0},
        {CurentCamera, ItemType::Bool, 0},
        {FurthestLevel, ItemType::Int, 0},
        {ReplayLevel, ItemType::Int, -1},
        {LastSeenUtc, ItemType::Int64, 0},
        {DailyDay, ItemType::Int, 0},
        {DailyStreak, ItemType::Int, 0},
    };
    return items;
}

int GamePrefs::GetCurrentLevel() { return xPrefs::GetInt(CURRENT_LEVEL_KEY, 0); }

void GamePrefs::SetCurrentLevel(int levelIndex) {
    engine::Log::Info("setedLevel" + std::to_string(levelIndex));
    xPrefs::SetInt(CURRENT_LEVEL_KEY, levelIndex);
}

int GamePrefs::GetCoins() { return xPrefs::GetInt(COINS_KEY, 0); }

int GamePrefs::IncreaseCoins(int count) {
    int newCount = clampedSum(int64_t(GetCoins()) + count);
    xPrefs::SetInt(COINS_KEY, newCount);
    // The count is written before the event, so a listener that calls GetCoins sees the new one.
    OnCoinsRefresgEvent.Invoke(newCount);
    (void)engine::PrefStore::Current().Save();  // a failure is logged; the store keeps it for the next try
    return newCount;
}

// A negative result means refused: with 5 coins and a price of 8 it returns -3, the stored 5 stays
// and no event is raised. Callers must test the sign, as the result is then not a coin count.
int GamePrefs::DecreaseCoins(int count) {
    int newCount = clampedSum(int64_t(GetCoins()) - count);
    if (newCount < 0) {
        engine::Log::Warning("Decrease fail, new value is " + std::to_string(newCount));
    } else {
        xPrefs::SetInt(COINS_KEY, newCount);
        OnCoinsRefresgEvent.Invoke(newCount);
    }
    (void)engine::PrefStore::Current().Save();  // a failure is logged; the store keeps it for the next try
    return newCount;
}

// The 64-bit difference keeps a large negative decrease from overflowing.
bool GamePrefs::CheckEnoughCoins(int decrease) { return int64_t(GetCoins()) - decrease >= 0; }

void GamePrefs::SetBestScore(int score) { xPrefs::SetInt(BEST_SCORE_KEY, score); }
// The star keys are the source of truth and this value only mirrors them: with 3 and 2 stars on
// two levels, a stored 9 is replaced by 5. Reading can therefore write to the store.
int GamePrefs::GetBestScore() {
    int total = TotalStars();
    if (xPrefs::GetInt(BEST_SCORE_KEY, 0) != total) xPrefs::SetInt(BEST_SCORE_KEY, total);
    return total;
}

int GamePrefs::KeyIndex(std::string_view key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return -1;
    std::string_view n = key.substr(prefix.size());
    int index = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), index);
    // Writing the number back and comparing it refuses every other spelling: "03" parses to 3,
    // which is written "3". Trailing text fails the end test and a number too big for an int fails
    // with an error code.
    if (ec != std::errc() || end != n.data() + n.size() || index < 0 || std::to_string(index) != n) return -1;
    return index;
}

int GamePrefs::StarsKeyLevel(std::string_view key) { return KeyIndex(key, StarsOfLevel); }

int GamePrefs::GetStars(int level) {
    int stars = xPrefs::GetInt(std::string(StarsOfLevel) + std::to_string(level), 0);
    // An out-of-range stored value counts as no stars here, while SetStars clamps: a stored 5
    // reads as 0, but SetStars given 5 stores 3.
    return stars >= 0 && stars <= 3 ? stars : 0;
}
void GamePrefs::SetStars(int level, int stars) {
    xPrefs::SetInt(std::string(StarsOfLevel) + std::to_string(level), std::clamp(stars, 0, 3));
}
// Walks the stored keys, so levels without a star key cost nothing and no level count is needed.
// StarsKeyLevel accepts one spelling per level, so no level is added twice.
int GamePrefs::TotalStars() {
    int64_t total = 0;
    for (auto& key : engine::PrefStore::Current().Keys())
        if (int level = StarsKeyLevel(key); level >= 0) total += GetStars(level);
    return clampedSum(total);
}

int GamePrefs::GetFurthestLevel() { return xPrefs::GetInt(FurthestLevel, 0); }
void GamePrefs::SetFurthestLevel(int level) { xPrefs::SetInt(FurthestLevel, level); }
// The default is -1 because 0 is a real level index.
int GamePrefs::GetReplayLevel() { return xPrefs::GetInt(ReplayLevel, -1); }
void GamePrefs::SetReplayLevel(int level) { xPrefs::SetInt(ReplayLevel, level); }

int64_t GamePrefs::GetLastSeenUtc() {
    // Seconds outgrow an int in 2038: the value is kept as its decimal text.
    std::string text = xPrefs::GetString(LastSeenUtc, "0");
    int64_t seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Empty text, trailing characters or a number out of range all read as 0, the same as never
    // set.
    return ec == std::errc() && end == text.data() + text.size() ? seconds : 0;
}
void GamePrefs::SetLastSeenUtc(int64_t seconds) { xPrefs::SetString(LastSeenUtc, std::to_string(seconds)); }
int GamePrefs::GetDailyDay() { return xPrefs::GetInt(DailyDay, 0); }
void GamePrefs::SetDailyDay(int day) { xPrefs::SetInt(DailyDay, day); }
int GamePrefs::GetDailyStreak() { return xPrefs::GetInt(DailyStreak, 0); }
void GamePrefs::SetDailyStreak(int streak) { xPrefs::SetInt(DailyStreak, streak); }

void GamePrefs::SetSound(bool enabled) { xPrefs::SetBool(Sound, enabled); }
bool GamePrefs::GetSound() { return xPrefs::GetBool(Sound, true); }
void GamePrefs::SetMusic(bool enabled) { xPrefs::SetBool(Music, enabled); }
bool GamePrefs::GetMusic() { return xPrefs::GetBool(Music, true); }
void GamePrefs::SetVibrate(bool enabled) { xPrefs::SetBool(Vibrate, enabled); }
bool GamePrefs::GetVibrate() { return xPrefs::GetBool(Vibrate, true); }

void GamePrefs::SetCurentPowerUpgrade(int power) { xPrefs::SetInt(CurentPowers, power); }
int GamePrefs::GetCurentPowerUpgrade() { return xPrefs::GetInt(CurentPowers, 0); }
// Applies no upgrade cap; Upgrades::Buy checks that before calling.
void GamePrefs::IncresePowerUpgrade() {
    xPrefs::SetInt(CurentPowers, clampedSum(int64_t(GetCurentPowerUpgrade()) + 1));
}
int GamePrefs::GetOfflineEarnings() { return xPrefs::GetInt(OfflineEarningsUpgrade, 0); }
void GamePrefs::IncreseOfflineEarnings() {
    xPrefs::SetInt(OfflineEarningsUpgrade, clampedSum(int64_t(GetOfflineEarnings()) + 1));
}

void GamePrefs::BaySkin(int index) { xPrefs::SetBool(std::string(BayedSkin) + std::to_string(index), true); }
bool GamePrefs::IsSkinBayed(int index) {
    return xPrefs::GetBool(std::string(BayedSkin) + std::to_string(index), false);
}
void GamePrefs::SetCurentSkin(int number) { xPrefs::SetInt(CurentCharacterSkin, number); }
int GamePrefs::GetCurentSkin() { return xPrefs::GetInt(CurentCharacterSkin, 0); }
void GamePrefs::SetLvlGetedSkin(int lvl) { xPrefs::SetInt(OldLvlGetedSkin, lvl); }
int GamePrefs::GetLvlGetedSkin() { return xPrefs::GetInt(OldLvlGetedSkin, 0); }

void GamePrefs::SetCameraToFirstPerson(bool isfirst) { xPrefs::SetBool(CurentCamera, isfirst); }
bool GamePrefs::IsFirstPersonCamera() { return xPrefs::GetBool(CurentCamera, false); }
