#pragma once
// The coin reward of the win screen: draws the earned coins, counts the shown
// total up to the new amount and only then pays the coins in.

#include "engine/core/Component.h"
#include "engine/core/Signal.h"
#include "engine/ui/Widgets.h"

class Manetki : public engine::Component {
    BURROW_COMPONENT(Manetki)

public:
    engine::Ref<engine::ui::Text> EarnedCoinsText;
    engine::Ref<engine::ui::Text> CurentCoinsText;
    float DelayPlay = 0;  // game seconds before the count-up
    float AnimSpeed = 0;  // count-up progress per second
    int EarnedSizeMin = 0;
    int EarnedSizeMax = 0;  // excluded

    // The coins shown while counting: stored coins plus the counted part of
    // earned, rounded to the nearest whole coin with halves to the even one.
    static int CountedCoins(int stored, int earned, float progress);
    /// The win's reward before its stars: a draw of the game's random numbers
    /// from min up to but excluding max (min when the two meet).
    static int DrawReward(int min, int max);
    /// For views (the coin ticks): the shown total has gone up during the count-up.
    static inline engine::Signal<> Counted;

protected:
    void Start() override;

private:
    engine::Routine reward();
    static void setText(const engine::Ref<engine::ui::Text>& text, const std::string& value);
};
