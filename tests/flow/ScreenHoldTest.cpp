// Screens that hold the game, nested in any order: the pointer stays the
// widgets' and the clock stands still until the last one lets go, which gives
// back the time scale there was (or the one something set meanwhile).
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "flow/ScreenHold.h"

using namespace engine;

namespace {

TEST(ScreenHold, NestedHoldsKeepTheClockStillUntilTheLastRelease) {
    Time::Reset();
    Time::SetTimeScale(0.5f);
    int shop = 0, panel = 0, dismissed = 0;
    ScreenHold::Hold(&shop);
    ScreenHold::Hold(&panel, [&] {
        ++dismissed;
        ScreenHold::Release(&panel);
    });
    ScreenHold::Hold(&shop);  // once per owner
    EXPECT_TRUE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 0.f);
    Time::SetTimeScale(1);  // the app-events service shows the game meanwhile
    ScreenHold::KeepStill();
    EXPECT_EQ(Time::TimeScale(), 0.f);
    EXPECT_TRUE(ScreenHold::DismissTop()) << "the panel, the latest with a dismiss";
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(ScreenHold::Holds(&panel));
    EXPECT_TRUE(ScreenHold::Any());
    EXPECT_EQ(Time::TimeScale(), 0.f) << "the shop still holds";
    EXPECT_FALSE(ScreenHold::DismissTop()) << "the shop was held without one";
    ScreenHold::Release(&panel);  // not held: nothing
    ScreenHold::Release(&shop);
    EXPECT_FALSE(ScreenHold::Any());
    EXPECT_FALSE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 1.f) << "the scale set while held is the one given back";
    Time::Reset();
}

}  // namespace
