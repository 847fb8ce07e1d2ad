// The HUD's moving pictures: the start prompt's finger and the win screen's
// coin flight follow their timing, and only draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Badge.h"
#include "flow/CoinFlight.h"
#include "flow/Confetti.h"
#include "flow/DragHint.h"
#include "flow/PanelPop.h"
#include "flow/PlayerSkins.h"
#include "flow/SkinBadge.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

// The win screen's confetti: every piece enters from above the top edge, most
// are on screen in the middle of the show, all are gone at its end, and the
// same piece moves the same way every time (no random numbers drawn).
TEST(ConfettiTest, PiecesFallInFromTheTopAndAreGoneAtTheEnd) {
    Confetti c;
    const Vec2 screen{720, 1280};
    int shownMid = 0;
    for (int i = 0; i < c.Count; ++i) {
        SCOPED_TRACE(i);
        Confetti::Piece first;
        bool entered = false;
        for (float t = 0; t < c.Duration; t += 1.f / 60) {
            Confetti::Piece p = c.PieceAt(i, t, screen);
            if (p.Opacity > 0 && !entered) {
                entered = true;
                first = p;
            }
            EXPECT_GE(p.Flip, -1);
            EXPECT_LE(p.Flip, 1);
        }
        ASSERT_TRUE(entered);
        EXPECT_LE(first.At.y, 0) << "enters over the top edge";
        Confetti::Piece mid = c.PieceAt(i, c.Duration * 0.5f, screen);
        shownMid += mid.Opacity > 0 && mid.At.y >= 0 && mid.At.y <= screen.y ? 1 : 0;
        EXPECT_EQ(c.PieceAt(i, c.Duration, screen).Opacity, 0);
        EXPECT_EQ(c.PieceAt(i, 1.3f, screen).At, Confetti().PieceAt(i, 1.3f, screen).At);
    }
    EXPECT_GT(shownMid, c.Count / 2);
}

// The pose is a pure function of the loop count, so the animation is checked at chosen moments
// without a scene or frames.
TEST(DragHintTest, TheFingerPressesDragsRestsAndLiftsEveryLoop) {
    struct Case {
        float loop;
        float along, opacity;
        const char* what;
    };
    // Loop 0.425 is the midpoint of the drag. Loop 1.425 must match it, so whole loops drop out
    // and just the fraction counts.
    const Case cases[] = {
        {0.0f, 0, 0, "appears at the start of the path"},
        {0.1f, 0, 1, "pressed, not moving yet"},
        {0.425f, 0.5f, 1, "half way at the middle of the drag"},
        {0.75f, 1, 1, "resting at the end"},
        {0.97f, 1, 0, "lifted and gone"},
        {1.425f, 0.5f, 1, "the next loop is the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragHint::Pose p = DragHint::PoseAt(c.loop);
        EXPECT_NEAR(p.Along, c.along, 0.02f);
        EXPECT_NEAR(p.Opacity, c.opacity, 0.02f);
    }
    float last = 0;
    // Stays within one loop, because the wrap at 1 sends the finger back to the start and would
    // break the comparison with the last position.
    for (float u = 0; u < 1; u += 0.01f) {
        DragHint::Pose p = DragHint::PoseAt(u);
        EXPECT_GE(p.Along, last) << "the finger never goes back within a loop, at " << u;
        EXPECT_GE(p.Size, 1.f);
        EXPECT_LE(p.Size, 1.15f + 1e-5f);
        last = p.Along;
    }
    EXPECT_LT(DragHint::PoseAt(0.4f).Size, DragHint::PoseAt(0.0f).Size) << "pressed down while dragging";
}

TEST(DragHintTest, PointsAlongThePathGoByLength) {
    DragHint h;
    // The two legs are 100 and 300 long, 400 in all, so 0.25 of the way is exactly the corner.
    // Counting by points would put the corner at 0.5.
    h.Path = {{0, 0, 0}, {100, 0, 0}, {100, 300, 0}};
    EXPECT_EQ(h.PointAt(0), (Vec2{0, 0}));
    EXPECT_EQ(h.PointAt(0.25f), (Vec2{100, 0}));
    EXPECT_EQ(h.PointAt(1), (Vec2{100, 300}));
    EXPECT_EQ(h.PointAt(2), (Vec2{100, 300})) << "clamped";
    h.Path.clear();
    EXPECT_EQ(h.PointAt(0.5f), (Vec2{0, 0}));
}

// Landing times must rise strictly, start after the wait and end with the count, so that no coin
// arrives while the number stands still.
TEST(CoinFlightTest, CoinsLandThroughTheCountUpTheLastAsItEnds) {
    // The reward waits 0.4 s, then counts for 1 / AnimSpeed = 0.5 s.
    const int n = 8;
    float previous = 0.4f;
    for (int i = 0; i < n; ++i) {
        float t = CoinFlight::LandingTime(i, n, 0.4f, 2);
        EXPECT_GT(t, previous);
        previous = t;
    }
    EXPECT_FLOAT_EQ(previous, 0.9f);
    // A single coin is also the last one, so it lands at 0.4 + 1 / 2 = 0.9. This is the case where
    // dividing by the count less one would fail.
    EXPECT_FLOAT_EQ(CoinFlight::LandingTime(0, 1, 0.4f, 2), 0.9f);
}

// Remaining is the share of the way still to go: 1 at the start, 0 in place, negative while past
// it.
TEST(PanelPopTest, TheCardRisesOvershootsAndSettlesInPlace) {
    EXPECT_FLOAT_EQ(PanelPop::Remaining(0), 1);
    EXPECT_NEAR(PanelPop::Remaining(1), 0, 1e-6f);
    EXPECT_NEAR(PanelPop::Remaining(5), 0, 1e-6f) << "stays in place afterwards";
    float lowest = 1;
    for (float t = 0; t <= 1; t += 0.02f) lowest = std::min(lowest, PanelPop::Remaining(t));
    EXPECT_LT(lowest, -0.05f) << "a small overshoot past its place";
    EXPECT_GT(lowest, -0.15f);
}

using SkinBadgeTest = flowtest::FlowFixture;

// The player's badge wears the crowd's colour: the skin's body colour, or the
// authored blue with the default skin; it follows a skin chosen mid-level.
TEST_F(SkinBadgeTest, ThePlayersBadgeTakesTheWornSkinsColour) {
    GameObject* counter = Make("PlayerCounter");
    auto* badge = Add<ui::Badge>(counter);
    const Color blue{0.18f, 0.48f, 0.88f, 1};
    // Set before SkinBadge joins, because this is the colour that must return with skin 0.
    badge->Fill = blue;
    Add<SkinBadge>(counter);
    Frame();
    EXPECT_EQ(badge->Fill, blue);
    // Skin 2 has to be paid for, so the first choice reports Bought and the one at the end reports
    // Chosen.
    GamePrefs::IncreaseCoins(1000);
    ASSERT_EQ(PlayerSkins::Select(2), PlayerSkins::Outcome::Bought);
    // No frame runs after Select, so the colour has to change within the call itself.
    EXPECT_EQ(badge->Fill, PlayerSkins::All()[2].Body);
    ASSERT_EQ(PlayerSkins::Select(0), PlayerSkins::Outcome::Chosen);
    EXPECT_EQ(badge->Fill, blue);
    scene->Destroy(counter);
    Frame();
    // This choice comes after the counter is gone; a listener still registered would reach into
    // the destroyed component.
    EXPECT_EQ(PlayerSkins::Select(2), PlayerSkins::Outcome::Chosen) << "no listener left behind";
}

}  // namespace
