// The facing lines' layout, over the crowd sizes the levels bring: each side
// stays on its own side of the fight, no two figures of one side stand on one
// spot, a real pair meets face to face, and against the boss the crowd stands
// before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "crowds/FightLines.h"

using engine::Vec3;

namespace {

TEST(FightLinesLayout, SidesStayApartPairsMeetAndNoTwoStandOnOneSpot) {
    struct Case {
        int b, e;
        bool boss;
        Vec3 from, to, across;
    };
    const float h = 4.5f, bossHeight = 9;
    const Case cases[] = {
        {6, 3, false, {32, 0, 30}, {32, 0, 50}, {1, 0, 0}},       // coming from below: lines across the screen
        {2, 10, false, {40, 0, 50}, {30, 0, 50}, {1, 0, 0}},      // from the right, the enemy's surplus behind
        {9, 9, false, {0, 0, 0}, {5, 0, 5}, {0.8f, 0, 0.6f}},     // one full row, a turned camera
        {28, 20, false, {10, 0, 10}, {10, 0, 20}, {1, 0, 0}},     // two rows of pairs
        {1, 1, false, {3, 0, 3}, {3, 0, 3}, {1, 0, 0}},           // both on one spot
        {28, 1, true, {30, 0, 20}, {30, 0, 40}, {1, 0, 0}},       // a big crowd round the boss
        {5, 1, true, {30, 0, 20}, {30, 0, 40}, {1, 0, 0}},        // fewer than its health
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.b) + " v " + std::to_string(c.e) + (c.boss ? " boss" : ""));
        const int health = 13;
        const int real = c.boss ? std::min(c.b, health) : std::min(c.b, c.e);
        auto slots = FightLines::Lay(c.from, c.to, c.across, c.b, c.e, real, h, c.boss, bossHeight);
        ASSERT_EQ(slots.size(), size_t(c.b + c.e));
        // The fight's axis as the lines stand: from the player's side to the enemy's.
        Vec3 u = c.across.Normalized();
        if (Vec3::Dot(c.to - c.from, u) < 0) u = u * -1;
        float baseMost = -std::numeric_limits<float>::infinity(), enemyLeast = -baseMost;
        for (int i = 0; i < c.b; ++i) {
            baseMost = std::max({baseMost, Vec3::Dot(slots[size_t(i)].Wait, u), Vec3::Dot(slots[size_t(i)].Meet, u)});
            EXPECT_GT(Vec3::Dot(slots[size_t(i)].Face, u), 0.2f) << "the player's figure " << i << " faces the enemy";
        }
        for (int i = 0; i < c.e; ++i) {
            const auto& s = slots[size_t(c.b + i)];
            enemyLeast = std::min({enemyLeast, Vec3::Dot(s.Wait, u), Vec3::Dot(s.Meet, u)});
            EXPECT_LT(Vec3::Dot(s.Face, u), -0.2f) << "the enemy's figure " << i << " faces the player's";
        }
        EXPECT_LT(baseMost, enemyLeast) << "each side keeps its own side, meeting included";
        for (int side = 0; side < 2; ++side) {
            int first = side == 0 ? 0 : c.b, count = side == 0 ? c.b : c.e;
            if (c.boss && side == 1) continue;
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j < count; ++j)
                    EXPECT_GT((slots[size_t(first + i)].Wait - slots[size_t(first + j)].Wait).Length(), 0.2f * h)
                        << "figures " << i << " and " << j << " of one side";
        }
        for (int i = 0; i < real; ++i) {
            Vec3 partner = c.boss ? c.to : slots[size_t(c.b + i)].Meet;
            float gap = (slots[size_t(i)].Meet - partner).Length();
            EXPECT_LT(gap, c.boss ? 0.45f * bossHeight + 0.5f * h : 0.6f * h) << "pair " << i << " meets";
            EXPECT_LT(gap, (slots[size_t(i)].Wait - partner).Length() + 1e-4f) << "stepping up, not back";
        }
    }
}

}  // namespace
