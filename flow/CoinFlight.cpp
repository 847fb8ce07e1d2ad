/*
 * Moves a set of coin pictures along curved paths so that their landings fall in step with the
 * count-up Manetki plays. Update advances one clock and apply works out each picture from it
 * afresh, so no coin carries state between frames. LandingTime is the schedule both sides share:
 * apply counts back from it to the take-off, and Landed compares the clock with it.
 */
#include "flow/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "flow/Easing.h"
#include "flow/Manetki.h"

using namespace engine;

BURROW_REGISTER(CoinFlight) {
    type.Field("Reward", &CoinFlight::Reward);
    type.Field("From", &CoinFlight::From);
    type.Field("To", &CoinFlight::To);
    type.Field("Pulse", &CoinFlight::Pulse);
    type.Field("Coins", &CoinFlight::Coins);
    type.Field("FlightTime", &CoinFlight::FlightTime, {0.05, 10});
    type.Field("CoinSize", &CoinFlight::CoinSize, {1, 1000});
}

namespace {
constexpr float kPi = 3.14159265f;
}

// The count-up lasts 1 / animSpeed seconds, cut into n equal steps: with delay 1, animSpeed 2 and
// n 5, coin 0 lands at 1.1 s and coin 4 at 1.5 s.
float CoinFlight::LandingTime(int i, int n, float delay, float animSpeed) {
    float count = animSpeed > 0 ? 1 / animSpeed : 0;
    return delay + count * float(i + 1) / float(std::max(n, 1));
}

// Goes by the schedule, not the pictures, so an unset entry in Coins counts too.
int CoinFlight::Landed() const {
    if (!Reward || Reward->AnimSpeed <= 0) return 0;
    int n = int(Coins.size()), landed = 0;
    for (int i = 0; i < n; ++i) landed += time >= LandingTime(i, n, Reward->DelayPlay, Reward->AnimSpeed) ? 1 : 0;
    return landed;
}

void CoinFlight::Start() {
    // Must be taken before the first apply, which overwrites Pulse's size with a multiple of it.
    if (Pulse) pulseSize = Pulse->Size;
    apply();
}

void CoinFlight::Update() {
    time += Time::DeltaTime();
    apply();
}

void CoinFlight::apply() {
    auto* self = gameObject()->GetComponent<ui::RectTransform>();
    // Without a count-up (AnimSpeed 0) nothing is paid, so nothing flies.
    bool flying = Reward && Reward->AnimSpeed > 0 && From && To && self;
    float scale = ui::RectTransform::ScaleOf(gameObject());
    ui::ScreenRect area = self ? self->Rect() : ui::ScreenRect{};
    Vec2 a = From ? From->Rect().Center() : Vec2{}, b = To ? To->Rect().Center() : Vec2{};
    int n = int(Coins.size());
    float lastLanding = -1;
    for (int i = 0; i < n; ++i) {
        const Ref<ui::Image>& coin = Coins[i];
        auto* r = coin ? coin->gameObject()->GetComponent<ui::RectTransform>() : nullptr;
        if (!r) continue;
        float land = flying ? LandingTime(i, n, Reward->DelayPlay, Reward->AnimSpeed) : 0;
        float flight = std::max(FlightTime, 0.05f);
        // 0 at take-off, 1 at landing: with land 1.5 and flight 0.45 the coin leaves at 1.05 s. -1
        // sends an idle coin into the branch that switches it off.
        float u = flying ? (time - (land - flight)) / flight : -1;
        if (u < 0 || u >= 1) {
            // Off, not just clear: an idle coin must not catch a tap meant for the button.
            if (coin->gameObject()->ActiveSelf()) coin->gameObject()->SetActive(false);
            if (flying && time >= land) lastLanding = std::max(lastLanding, land);
            continue;
        }
        // An arc that bows out to alternating sides, quicker towards the end.
        float side = (i % 2 ? 1.f : -1.f) * (70 + 25 * float(i % 3)) * scale;
        Vec2 mid = (a + b) * 0.5f + Vec2{side, 40 * scale};
        float t = SmoothStep(u);
        // A quadratic Bezier curve with mid as its control point, so the path bows out by only
        // half of mid's offset.
        Vec2 p = a * ((1 - t) * (1 - t)) + mid * (2 * (1 - t) * t) + b * (t * t);
        if (!coin->gameObject()->ActiveSelf()) coin->gameObject()->SetActive(true);
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->Offset = (p - Vec2{area.X, area.Y}) * (1 / scale);
        float grow = 1 + 0.35f * std::sin(kPi * u);
        r->Size = Vec2{CoinSize, CoinSize} * grow;
        coin->ImageColor.a = std::min(1.f, u * 6);
    }
    if (Pulse) {
        // The count bumps as a coin lands and settles within a fifth of a second.
        float since = lastLanding >= 0 ? time - lastLanding : 1;
        float bump = since < 0.2f ? std::sin(kPi * since / 0.2f) * 0.16f : 0;
        // Scaled from the size kept at start, so bumps never add up.
        Pulse->Size = pulseSize * (1 + bump);
    }
}
