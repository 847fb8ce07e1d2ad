// Badges laid out in screen space: never two on top of each other, each as
// near its crowd as the others allow, back over it once the crowds part; the
// punch and the world scale size them, and the layout is plain math on the
// main camera (no GPU).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/physics/SceneCamera.h"
#include "engine/ui/Badge.h"
#include "engine/ui/LabelLayout.h"
#include "engine/ui/Widgets.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The whole screen without a HUD band. Y counts upward in all these rects, so a rect's Y is its
// lower edge and Y + Height its top.
const ScreenRect kScreen{0, 0, 720, 1280};

float CentreX(const ScreenRect& r) { return r.X + r.Width / 2; }

// A badge keeps clear of the figures of every other crowd, never of its own:
// in a fight the two crowds stand right under each other's badges.
TEST(LabelLayoutSolve, BoxesKeepClearOfOtherCrowdsFigures) {
    // Owner in a figure is the index of its crowd's box in the same case, so the order of boxes
    // matters.
    struct Case {
        const char* name;
        std::vector<LabelBox> boxes;
        std::vector<FigureBox> figures;
        bool firstStays;  // the first box may keep its wanted spot
    };
    const Vec2 pill{60, 34};
    // Spans x 335 to 349 and y 600 to 632, right across the first box's wanted spot (x 330 to 390,
    // y 596 to 630). The first two cases use this same figure and differ in its owner, which alone
    // decides whether the first box must move.
    const ScreenRect fighter{335, 600, 14, 32};
    // In the line of enemies the gaps between figures are 6 wide, far too narrow for a 60 wide
    // pill to slip through, so the box has to leave the row altogether.
    const std::vector<Case> cases = {
        {"its own figure under it", {{{360, 590}, pill, 6}}, {{fighter, 0}}, true},
        {"an enemy figure under it", {{{360, 590}, pill, 6}, {{200, 300}, pill, 6}}, {{fighter, 1}}, false},
        {"a line of enemies",
         {{{360, 590}, pill, 6}, {{360, 640}, pill, 6}},
         {{{300, 600, 14, 32}, 1}, {{320, 600, 14, 32}, 1}, {{340, 600, 14, 32}, 1}, {{360, 600, 14, 32}, 1},
          {{380, 600, 14, 32}, 1}, {{400, 600, 14, 32}, 1}, {{350, 640, 14, 32}, 0}},
         false},
        {"a boss beside the crowd",
         {{{360, 590}, pill, 6}, {{420, 700}, pill, 6}},
         {{{370, 560, 90, 120}, 1}, {{340, 580, 14, 32}, 0}},
         false},
    };
    // The top 170 of the 1280 high screen are left out, as the HUD band.
    const ScreenRect bounds{0, 0, 720, 1110};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenRect> rects = LabelLayout::Solve(c.boxes, bounds, 4, c.figures);
        // Must stop the test on a mismatch, since the loops below index rects and boxes with the
        // same i.
        ASSERT_EQ(rects.size(), c.boxes.size());
        EXPECT_EQ(LabelLayout::CountOverlaps(rects), 0);
        for (size_t i = 0; i < rects.size(); ++i)
            for (const FigureBox& f : c.figures)
                if (f.Owner != i) {
                    EXPECT_FALSE(LabelLayout::Overlap(rects[i], f.Rect)) << "box " << i;
                }
        const LabelBox& first = c.boxes[0];
        // The spot a box takes when nothing is in its way: centred on the anchor, its lower edge
        // Lift above it. For the first box that is X 360 - 30 = 330 and Y 590 + 6 = 596.
        ScreenRect want{first.Anchor.x - first.Size.x / 2, first.Anchor.y + first.Lift, first.Size.x, first.Size.y};
        // Checked both ways: a box over its own figure may not move at all, and one over a foreign
        // figure may not stay. The exact compare works because a box left alone keeps these very
        // values.
        EXPECT_EQ(rects[0] == want, c.firstStays);
    }
}

TEST(LabelLayoutSolve, NoTwoBoxesOverlapAndEachStaysNearItsAnchor) {
    struct Case {
        const char* name;
        std::vector<LabelBox> boxes;
    };
    const Vec2 pill{44, 34};
    // Two cases start outside the bounds. Under the HUD band the wanted top is 1100 + 6 + 34 =
    // 1140, past 1110; at the left edge the wanted X is 5 - 22 = -17. There the boxes have to be
    // pulled inside and kept apart at once.
    const std::vector<Case> cases = {
        {"apart", {{{100, 500}, pill, 6}, {{400, 500}, pill, 6}}},
        {"same anchor", {{{360, 600}, pill, 6}, {{360, 600}, pill, 6}}},
        {"a fight: one slightly left", {{{360, 600}, pill, 6}, {{345, 595}, {60, 40}, 6}}},
        {"three on one spot", {{{360, 600}, pill, 6}, {{360, 600}, pill, 6}, {{362, 601}, {80, 68}, 6}}},
        {"under the HUD band", {{{360, 1100}, pill, 6}, {{360, 1100}, pill, 6}, {{360, 1100}, pill, 6}}},
        {"at the left edge", {{{5, 300}, pill, 6}, {{8, 300}, pill, 6}}},
        {"a crowded board",
         {{{200, 400}, pill, 6},
          {{220, 410}, pill, 6},
          {{240, 405}, pill, 6},
          {{230, 430}, pill, 6},
          {{210, 420}, {88, 68}, 6},
          {{600, 900}, pill, 6},
          {{590, 905}, pill, 6}}},
    };
    const ScreenRect bounds{0, 0, 720, 1110};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenRect> rects = LabelLayout::Solve(c.boxes, bounds, 4);
        ASSERT_EQ(rects.size(), c.boxes.size());
        EXPECT_EQ(LabelLayout::CountOverlaps(rects), 0);
        for (size_t i = 0; i < rects.size(); ++i) {
            const ScreenRect& r = rects[i];
            EXPECT_EQ(r.Width, c.boxes[i].Size.x) << "moved, never resized";
            // The small slack on the edges absorbs float rounding when a box is pushed flush
            // against a bound.
            EXPECT_GE(r.X, bounds.X - 1e-3f);
            EXPECT_LE(r.X + r.Width, bounds.X + bounds.Width + 1e-3f);
            EXPECT_LE(r.Y + r.Height, bounds.Y + bounds.Height + 1e-3f) << "kept out of the HUD band";
            // Nobody is sent further than the whole stack's height.
            float dy = r.Y - (c.boxes[i].Anchor.y + c.boxes[i].Lift), dx = CentreX(r) - c.boxes[i].Anchor.x;
            // Measured from the wanted spot, not from the anchor, so an undisturbed box scores 0
            // and Lift doesn't count as drift.
            EXPECT_LT(std::hypot(dx, dy), 260) << "box " << i;
        }
    }
}

TEST(LabelLayoutSolve, TheFirstKeepsItsPlaceTheOtherGoesUpAndComesBack) {
    const Vec2 pill{44, 34};
    // The second crowd walks over the first and on past it.
    float lastY = 0;
    // Shows that the walk really reached the meeting point; without it a changed step or range
    // could skip the stacking checks unnoticed.
    bool stacked = false;
    // Steps of 4 from 200 land exactly on 360, where both boxes want the same spot, and exactly on
    // 312 and 408, where they are just far enough apart.
    for (float x = 200; x <= 520; x += 4) {
        LabelBox boxes[] = {{{360, 600}, pill, 6}, {{x, 600}, pill, 6}};
        auto r = LabelLayout::Solve(boxes, kScreen, 4);
        EXPECT_EQ(r[0].X, 360 - pill.x / 2);
        EXPECT_EQ(r[0].Y, 606) << "the first placed never moves";
        EXPECT_FALSE(LabelLayout::Overlap(r[0], r[1])) << "at x " << x;
        // Two pills of width 44 with a gap of 4 need their centres 48 apart. At x 408 the distance
        // is exactly 48, which already counts as free, so the second box must be back on its own
        // spot.
        bool overlapsWanted = std::fabs(x - 360) < pill.x + 4;
        if (!overlapsWanted) {
            EXPECT_EQ(r[1].X, x - pill.x / 2) << "back over its crowd at x " << x;
            EXPECT_EQ(r[1].Y, 606);
        } else if (std::fabs(x - 360) < 8) {
            stacked = true;
            EXPECT_GE(r[1].Y, r[0].Y + r[0].Height) << "straight over the other when they meet";
            EXPECT_EQ(CentreX(r[1]), x);
        }
        lastY = r[1].Y;
    }
    EXPECT_TRUE(stacked);
    // The last step is x 520, well past the first box, so the lift gained while stacking must be
    // gone again.
    EXPECT_EQ(lastY, 606);
}

// Crowds bunched in one part of the screen, as in a busy fight: whatever the
// draw, no two badges overlap and all stay on screen below the HUD band.
TEST(LabelLayoutSolve, RandomBunchesNeverOverlap) {
    // A fixed seed makes a failing trial come back on the next run with the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-90, 90), size(0, 1);
    const ScreenRect bounds{0, 0, 720, 1110};
    for (int trial = 0; trial < 300; ++trial) {
        // Runs from 2 to 12 badges as the trials go on.
        int n = 2 + trial % 11;
        // The centre can lie as high as 1060, so with the spread, the lift and a tall badge some
        // wanted spots reach beyond the bounds and need pulling in.
        Vec2 centre{100 + 520 * size(rng), 60 + 1000 * size(rng)};
        std::vector<LabelBox> boxes;
        for (int i = 0; i < n; ++i) {
            float h = 34 * (1 + size(rng));  // scales 1 to 2
            // The draws inside the braces run left to right by the language's rules, so the
            // sequence is fixed. Plain function arguments would give no such promise.
            boxes.push_back({{centre.x + spread(rng), centre.y + spread(rng) * 0.5f}, {h * (1.2f + size(rng)), h}, 6});
        }
        auto rects = LabelLayout::Solve(boxes, bounds, 4);
        // Stops at the first bad trial; the trial number and the count are enough to find it
        // again.
        ASSERT_EQ(LabelLayout::CountOverlaps(rects), 0) << "trial " << trial << " with " << n << " badges";
        for (const ScreenRect& r : rects) {
            EXPECT_GE(r.X, -1e-3f);
            EXPECT_GE(r.Y, -1e-3f);
            EXPECT_LE(r.X + r.Width, 720 + 1e-3f);
            EXPECT_LE(r.Y + r.Height, 1110 + 1e-3f);
        }
    }
}

TEST(LabelLayoutSolve, ABoxWithNoRoomAnywhereKeepsItsSpotAndTheOverlapIsCounted) {
    // A screen only one badge big.
    const ScreenRect tiny{0, 0, 50, 40};
    LabelBox boxes[] = {{{25, 0}, {44, 34}, 2}, {{25, 0}, {44, 34}, 2}};
    auto r = LabelLayout::Solve(boxes, tiny, 4);
    // Side by side the two need 88 of the 50 wide screen, stacked 68 of the 40 high one. Solve
    // must still return both, and the clashing pair counts once, not once for each box.
    EXPECT_EQ(LabelLayout::CountOverlaps(r), 1);
}

TEST(LabelLayoutSize, PillsHugTheirDigitsAndNeverGetNarrowerThanTall) {
    Vec2 one = LabelLayout::BadgeSize("3", 26), two = LabelLayout::BadgeSize("28", 26),
         three = LabelLayout::BadgeSize("128", 26);
    EXPECT_GE(one.x, one.y);
    // Allows equal widths: one and two digits may both rest on the minimum width, while three
    // digits must be wider.
    EXPECT_GT(two.x, one.x - 1e-3f);
    EXPECT_GT(three.x, two.x);
    EXPECT_EQ(one.y, two.y);
    // Twice the font size must double both sides, so padding and minimum width scale with the font
    // instead of being fixed pixels.
    Vec2 big = LabelLayout::BadgeSize("28", 52);
    EXPECT_NEAR(big.x, 2 * two.x, 1e-3f);
    EXPECT_NEAR(big.y, 2 * two.y, 1e-3f);
}

class BadgeTest : public testsupport::SceneFixture {
protected:
    void SetUp() override {
        // The same size the tests pass to Compute, so the camera's projection and the layout agree
        // on where the screen centre is.
        Input::SetScreenSize(720, 1280);
        GameObject* cam = Make("camera");
        cam->transform()->SetPosition({0, 10, 0});
        cam->transform()->SetRotation(Quat::Euler({90, 0, 0}));  // straight down
        Add<SceneCamera>(cam)->FieldOfView = 60;
    }

    // A counter as the level's templates build it: the badge on the counter,
    // its number and animator on the scaled visual below.
    Badge* MakeBadge(Vec3 at, const std::string& number, int priority = 1) {
        GameObject* counter = Make("counter");
        counter->transform()->SetPosition(at);
        GameObject* visual = Make("Visual", counter);
        auto* text = Add<Text>(visual);
        text->Value = number;
        text->FontSize = 26;
        auto* anim = Add<Animator>(visual);
        auto* badge = Add<Badge>(counter);
        badge->Label = text;
        badge->Anim = anim;
        badge->Priority = priority;
        return badge;
    }

    // The result points into the list passed in, so it is good only until that list is changed or
    // assigned again. Null when the badge was not placed.
    const PlacedBadge* Find(const std::vector<PlacedBadge>& all, const Badge* b) {
        for (const auto& p : all)
            if (p.Source == b) return &p;
        return nullptr;
    }
};

TEST_F(BadgeTest, BadgesStandOverTheirCrowdAndMakeWayForTheLowerPriority) {
    // The lower Priority number is placed first and keeps its spot; the enemy with 2 has to give
    // way to the player with 0.
    Badge* player = MakeBadge({0, 0, 0}, "6", 0);
    Badge* enemy = MakeBadge({0.05f, 0, 0.05f}, "28", 2);
    Badge* far = MakeBadge({3, 0, -3}, "4", 2);
    Frame();
    auto placed = LabelLayout::Compute(720, 1280);
    ASSERT_EQ(placed.size(), 3u);
    const PlacedBadge* p = Find(placed, player);
    const PlacedBadge* e = Find(placed, enemy);
    const PlacedBadge* f = Find(placed, far);
    ASSERT_TRUE(p && e && f);
    // The camera looks straight down at the player's crowd: screen centre.
    EXPECT_NEAR(p->Anchor.x, 360, 0.5f);
    EXPECT_NEAR(CentreX(p->Rect), 360, 0.5f) << "the player's badge keeps its place";
    EXPECT_GT(p->Rect.Y, p->Anchor.y) << "just above its crowd";
    EXPECT_FALSE(LabelLayout::Overlap(p->Rect, e->Rect));
    EXPECT_GT(e->Rect.Y, p->Rect.Y) << "the other one stacks above";
    EXPECT_NEAR(CentreX(f->Rect), f->Anchor.x, 0.5f) << "a badge nobody crowds stays put";

    // The world object never moved: only the drawing did.
    EXPECT_NEAR(enemy->Label->gameObject()->transform()->Position().x, 0.05f, 1e-6f);

    // Parted: back over its crowd.
    enemy->gameObject()->transform()->SetPosition({-3, 0, 3});
    Frame();
    // Assigning placed ends the life of what p, e and f pointed to. Only e is looked up again, so
    // p and f must not be used from here on.
    placed = LabelLayout::Compute(720, 1280);
    e = Find(placed, enemy);
    EXPECT_NEAR(CentreX(e->Rect), e->Anchor.x, 0.5f);
}

TEST_F(BadgeTest, AddPunchesOnceAndIsClearedSoTheNextAddPlaysToo) {
    Badge* b = MakeBadge({0, 0, 0}, "6", 0);
    // Stands almost on the first badge, so each growth of the punch has to push it further away
    // for the overlap check to hold.
    Badge* other = MakeBadge({0, 0, 0.02f}, "9", 1);
    Frame();
    EXPECT_FLOAT_EQ(b->DrawScale(), 1);
    auto* anim = b->Anim.Get();
    // The second round fails if the flag stays set or the punch can't start again after it has run
    // out.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        anim->SetBool("add", true);
        float peak = 1;
        // These frames must outlast PunchTime, or the scale would not be back at 1 for the check
        // after the loop.
        for (int i = 0; i < 30; ++i) {
            Frame();
            peak = std::max(peak, b->DrawScale());
            auto placed = LabelLayout::Compute(720, 1280);
            std::vector<ScreenRect> rects;
            for (auto& p : placed) rects.push_back(p.Rect);
            EXPECT_EQ(LabelLayout::CountOverlaps(rects), 0) << "the punch goes through the layout, frame " << i;
        }
        EXPECT_FALSE(anim->GetBool("add")) << "cleared by the punch";
        EXPECT_GT(peak, 1.3f);
        EXPECT_FLOAT_EQ(b->DrawScale(), 1) << "settled after " << b->PunchTime << " s";
    }
    (void)other;
}

// A boss hit or a loss changes the number: a small bump, never cutting short
// the bigger punch of a collect.
TEST_F(BadgeTest, ANewNumberBumpsTheBadgeALittle) {
    Badge* b = MakeBadge({0, 0, 0}, "13", 1);
    Frame();
    // Starts from 1, so it reports the highest scale reached over the frames and 1 when the badge
    // stays at rest.
    auto peakOver = [&](int frames) {
        float peak = 1;
        for (int i = 0; i < frames; ++i) {
            Frame();
            peak = std::max(peak, b->DrawScale());
        }
        return peak;
    };
    EXPECT_FLOAT_EQ(peakOver(5), 1) << "no change, no bump";
    // Nothing but the text is written here: the badge has to notice the change by itself during
    // the next frames.
    b->Label->Value = "12";
    float bump = peakOver(30);
    EXPECT_GT(bump, 1.1f);
    EXPECT_LT(bump, 1.2f);
    b->Anim->SetBool("add", true);
    // Set before any frame runs, so punch and bump fall due together. A peak above 1.3 can only
    // come from the punch, as the bump alone stays below 1.2.
    b->Label->Value = "18";
    EXPECT_GT(peakOver(30), 1.3f) << "the collect's punch wins over the bump";
}

TEST_F(BadgeTest, TheBadgeGrowsWithItsLabelsScaleOverAFewFrames) {
    Badge* b = MakeBadge({0, 0, 0}, "15", 0);
    Frame();
    float before = LabelLayout::Compute(720, 1280)[0].FontPixels;
    // The scale goes on the label's own object, not on the counter that carries the badge, so the
    // badge must follow its label.
    b->Label->gameObject()->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    Frame();
    float next = LabelLayout::Compute(720, 1280)[0].FontPixels;
    EXPECT_GT(next, before);
    EXPECT_LT(next, before * 1.5f) << "eased, not a jump";
    Frames(60);
    EXPECT_NEAR(LabelLayout::Compute(720, 1280)[0].FontPixels, before * 1.5f, 0.01f);
    // On a bigger phone the same badge is bigger by the canvas's scale.
    EXPECT_NEAR(LabelLayout::Compute(1080, 2340)[0].FontPixels, before * 1.5f * 1.5f, 0.01f);
}

TEST_F(BadgeTest, NoCameraNoEmptyLabelNoBadge) {
    Badge* b = MakeBadge({0, 0, 0}, "", 0);
    Frame();
    EXPECT_TRUE(LabelLayout::Compute(720, 1280).empty()) << "an empty count shows nothing";
    // No frame runs before the next Compute, so the label's text has to be read at the time of the
    // call.
    b->Label->Value = "3";
    EXPECT_EQ(LabelLayout::Compute(720, 1280).size(), 1u);
    // Behind the camera.
    b->gameObject()->transform()->SetPosition({0, 20, 0});
    EXPECT_TRUE(LabelLayout::Compute(720, 1280).empty());
}

}  // namespace
