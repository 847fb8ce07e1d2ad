/*
 * Pays out a reward in coins: Start runs a routine that draws a base amount, works out the pay
 * from the stars, shows it, waits, then counts the total up frame by frame. The store is raised
 * only when the count is done, so until then the total on screen runs ahead of the saved one.
 */
#include "flow/Manetki.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "flow/GameManager.h"
#include "flow/LevelStars.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER(Manetki) {
    type.Field("EarnedCoinsText", &Manetki::EarnedCoinsText);
    type.Field("CurentCoinsText", &Manetki::CurentCoinsText);
    type.Field("DelayPlay", &Manetki::DelayPlay, {0, 3600});
    type.Field("AnimSpeed", &Manetki::AnimSpeed, {-1000, 1000});
    type.Field("EarnedSizeMin", &Manetki::EarnedSizeMin, {-1000000, 1000000});
    type.Field("EarnedSizeMax", &Manetki::EarnedSizeMax, {-1000000, 1000000});
}

void Manetki::Start() { StartRoutine(reward()); }

void Manetki::setText(const Ref<ui::Text>& text, const std::string& value) {
    if (text) text->Value = value;
}

// Progress is held to 0..1, so the count never passes the full reward: 100 stored, 30 earned and
// 0.5 give 115.
int Manetki::CountedCoins(int stored, int earned, float progress) {
    float t = std::clamp(progress, 0.0f, 1.0f);
    return stored + int(std::nearbyint(float(earned) * t));
}

// An empty or reversed range gives min without using up a random draw.
int Manetki::DrawReward(int min, int max) { return min >= max ? min : Random::Range(min, max); }

Routine Manetki::reward() {
    int base = DrawReward(EarnedSizeMin, EarnedSizeMax);
    // Stars pay on top of the win; a replay pays only for the stars it adds.
    StarAward& award = LevelStars::Last;
    // Without a valid award in a won game, the whole base is paid.
    bool stars = award.Valid && GameManager::Instance && GameManager::Instance->HasWon();
    int earned = stars ? LevelStars::Coins(base, award.Before, award.Stars) : base;
    if (stars) award.CoinsWon = earned;
    setText(EarnedCoinsText, std::string("+").append(std::to_string(earned)));
    setText(CurentCoinsText, std::to_string(GamePrefs::GetCoins()));
    co_await WaitSeconds{DelayPlay};

    float progress = 0 + AnimSpeed * Time::DeltaTime();
    co_await EndOfFrame{};
    int shown = GamePrefs::GetCoins();
    while (true) {
        int counted = CountedCoins(GamePrefs::GetCoins(), earned, progress);
        // Emitted only when the whole number shown changes, not on every frame.
        if (counted != shown) Counted.Emit();
        shown = counted;
        setText(CurentCoinsText, std::to_string(counted));
        if (progress >= 1) {
            // The last count above already shows the full sum, so storing it now causes no jump.
            GamePrefs::IncreaseCoins(earned);
            setText(CurentCoinsText, std::to_string(GamePrefs::GetCoins()));
            co_return;
        }
        progress += AnimSpeed * Time::DeltaTime();
        co_await EndOfFrame{};
    }
}
