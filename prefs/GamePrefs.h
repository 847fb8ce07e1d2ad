#pragma once
// Every piece of player data the game keeps between runs, each under a fixed
// key of the preference store and guarded by xPrefs. Used only through its
// static members; coin changes are announced and saved at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "prefs/EventList.h"

class GamePrefs : public engine::Component {
    BURROW_COMPONENT(GamePrefs)

public:
    using OnCoinsRefresh = std::function<void(int count)>;
    using OnNoEnought = std::function<void()>;

    // Raised with the new coin count after every successful coin change.
    static inline EventList<int> OnCoinsRefresgEvent;
    // Can be subscribed to; nothing raises it.
    static inline EventList<> OnNoEnoughtEvent;

    static int GetCurrentLevel();
    static void SetCurrentLevel(int levelIndex);

    static int GetCoins();
    static int IncreaseCoins(int count);
    static int DecreaseCoins(int count);
    static bool CheckEnoughCoins(int decrease);

    /// The total of stars over all levels: a stored value that differs from
    /// the sum of the Stars<N> is put right on reading.
    static void SetBestScore(int score);
    static int GetBestScore();

    /// Best stars (0 to 3) of the zero-based level; anything else reads as none.
    static int GetStars(int level);
    static void SetStars(int level, int stars);
    /// The sum of every level's best stars.
    static int TotalStars();
    /// The furthest zero-based level reached by winning (replays leave it alone).
    static int GetFurthestLevel();
    static void SetFurthestLevel(int level);
    /// The zero-based level being replayed from the level map; -1 when none is.
    static int GetReplayLevel();
    static void SetReplayLevel(int level);
    /// When the game was last seen running, in UTC seconds since 1970.
    static int64_t GetLastSeenUtc();
    static void SetLastSeenUtc(int64_t seconds);
    /// The local calendar day (days since 1970) of the last daily reward, and the streak it was on.
    static int GetDailyDay();
    static void SetDailyDay(int day);
    static int GetDailyStreak();
    static void SetDailyStreak(int streak);

    static void SetSound(bool enabled);
    static bool GetSound();
    /// The music alone (the sound setting silences it too); on when never set.
    static void SetMusic(bool enabled);
    static bool GetMusic();
    static void SetVibrate(bool enabled);
    static bool GetVibrate();

    static void SetCurentPowerUpgrade(int power);
    static int GetCurentPowerUpgrade();
    static void IncresePowerUpgrade();
    static int GetOfflineEarnings();
    static void IncreseOfflineEarnings();

    static void BaySkin(int index);
    static bool IsSkinBayed(int index);
    static void SetCurentSkin(int number);
    static int GetCurentSkin();
    static void SetLvlGetedSkin(int lvl);
    static int GetLvlGetedSkin();

    static void SetCameraToFirstPerson(bool isfirst);
    static bool IsFirstPersonCamera();

    // What the prefs command lists: the fixed items and the skin key prefix.
    enum class ItemType { Int, Bool, Int64 };  // Int64: kept as its decimal text
    struct Item {
        std::string_view Key;
        ItemType Type;
        int Default;
    };
    static const std::vector<Item>& Items();
    static constexpr std::string_view SkinKeyPrefix() { return BayedSkin; }
    static constexpr std::string_view StarsKeyPrefix() { return StarsOfLevel; }
    /// The index of a key that is prefix and an index written as the game
    /// writes it (Stars3, never Stars03, Stars+3 or Stars-3), else -1.
    static int KeyIndex(std::string_view key, std::string_view prefix);
    /// The level of a "Stars<N>" key, else -1.
    static int StarsKeyLevel(std::string_view key);
    static constexpr std::string_view CurrentLevelKey() { return CURRENT_LEVEL_KEY; }

private:
    static constexpr std::string_view COINS_KEY = "coins";
    static constexpr std::string_view BEST_SCORE_KEY = "best_score";
    static constexpr std::string_view CURRENT_LEVEL_KEY = "current_level";
    static constexpr std::string_view SOUND_KEY = "sound";  // declared, never used: the setting lives under "Sound"
    static constexpr std::string_view SCULPT_KEY = "sculpt_";
    static constexpr std::string_view LevelSaved = "ioptalevel";
    static constexpr std::string_view Sound = "Sound";
    static constexpr std::string_view Music = "Music";
    static constexpr std::string_view Vibrate = "Vibrate";
    static constexpr std::string_view CurentPowers = "PlayerPower";
    static constexpr std::string_view OfflineEarningsUpgrade = "PlayerOfflineEarnings";
    static constexpr std::string_view BayedSkin = "BayedSkin";
    static constexpr std::string_view CurentCharacterSkin = "CurentCharacterSkin";
    static constexpr std::string_view OldLvlGetedSkin = "LvlGetedSkin";
    static constexpr std::string_view CurentCamera = "CurentCamera";
    static constexpr std::string_view StarsOfLevel = "Stars";  // followed by the level index
    static constexpr std::string_view FurthestLevel = "FurthestLevel";
    static constexpr std::string_view ReplayLevel = "ReplayLevel";
    static constexpr std::string_view LastSeenUtc = "LastSeenUtc";
    static constexpr std::string_view DailyDay = "DailyDay";
    static constexpr std::string_view DailyStreak = "DailyStreak";
};
