#pragma once
// The win screen's coin flight: coins leave the "+N" and land on the coin
// count while it counts up, each landing bumping the count. It only draws: the
// count and the payment stay with the reward (Manetki), whose timing it reads.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

class Manetki;

class CoinFlight : public engine::Component {
    BURROW_COMPONENT(CoinFlight)

public:
    engine::Ref<Manetki> Reward;
    engine::Ref<engine::ui::RectTransform> From;   // where the coins leave (the "+N")
    engine::Ref<engine::ui::RectTransform> To;     // where they land (the count's coin)
    engine::Ref<engine::ui::RectTransform> Pulse;  // grows a little as each coin lands
    /// The flying coins: pictures under this object, which spans the screen.
    std::vector<engine::Ref<engine::ui::Image>> Coins;
    float FlightTime = 0.45f;  // seconds per coin [Limit: > 0]
    float CoinSize = 56;       // reference pixels

    /// Seconds after the screen shows at which coin i of n lands: spread over
    /// the count-up, the last one as it ends.
    static float LandingTime(int i, int n, float delay, float animSpeed);
    /// Coins that have landed by this time.
    int Landed() const;

protected:
    void Start() override;
    void Update() override;

private:
    void apply();
    float time = 0;
    engine::Vec2 pulseSize;
};
