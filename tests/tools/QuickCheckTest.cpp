// The quick check of a level: reachability through sand, the crowd
// arithmetic on the grader's model, and the par it hands to the stars.
#include <gtest/gtest.h>

#include <string>

#include "tools/QuickCheck.h"

using namespace burrow;

namespace {

// A 40 x 40 board with a blocked border ring and square pits of 5 x 5.
struct Board {
    LevelLayout layout;
    Board() {
        layout.Size = 40;
        layout.Cells.assign(40, std::string(40, '.'));
        for (int i = 0; i < 40; ++i) {
            layout.Cells[0][size_t(i)] = layout.Cells[39][size_t(i)] = '#';
            layout.Cells[size_t(i)][0] = layout.Cells[size_t(i)][39] = '#';
        }
    }
    Board& crowd(const std::string& kind, int x, int y, int size) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) layout.Cells[size_t(y + dy)][size_t(x + dx)] = 'o';
        layout.Crowds.push_back({kind, size, {x, y}, {}, {}});
        return *this;
    }
    // A ring of rock around (x, y), r cells out.
    Board& ring(int x, int y, int r) {
        for (int d = -r; d <= r; ++d) {
            layout.Cells[size_t(y - r)][size_t(x + d)] = layout.Cells[size_t(y + r)][size_t(x + d)] = '#';
            layout.Cells[size_t(y + d)][size_t(x - r)] = layout.Cells[size_t(y + d)][size_t(x + r)] = '#';
        }
        return *this;
    }
};

TEST(QuickCheckTest, AcceptsOrRefusesWithTheReason) {
    struct Case {
        const char* name;
        Board board;
        const char* why;  // "" when accepted
    };
    const Case cases[] = {
        {"collect, then fight", Board().crowd("player", 20, 5, 5).crowd("neutral", 8, 18, 4).crowd("enemy", 30, 32, 8),
         ""},
        {"the enemy outnumbers every crowd together",
         Board().crowd("player", 20, 5, 5).crowd("neutral", 8, 18, 4).crowd("enemy", 30, 32, 9),
         "no order of digging wins"},
        {"no enemy", Board().crowd("player", 20, 5, 5).crowd("neutral", 8, 18, 4),
         "no enemy: a level of collectables alone is never won"},
        {"the enemy walled off by rock",
         Board().crowd("player", 20, 5, 5).crowd("enemy", 28, 28, 2).ring(28, 28, 5), "crowd 1 at (28, 28) is walled off by rock"},
        {"a collectable walled off by rock",
         Board().crowd("player", 20, 5, 5).crowd("neutral", 10, 26, 2).ring(10, 26, 4).crowd("enemy", 30, 30, 3),
         "crowd 1 at (10, 26) is walled off by rock"},
        {"the player's crowd not first", Board().crowd("enemy", 30, 32, 1).crowd("player", 20, 5, 5),
         "the first crowd is not the player's"},
        {"a crowd of none", Board().crowd("player", 20, 5, 5).crowd("enemy", 30, 32, 0), "crowd 1 has 0 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickVerdict v = QuickCheck(c.board.layout);
        EXPECT_EQ(v.Why, c.why);
        EXPECT_EQ(v.Ok, std::string(c.why).empty());
        if (!v.Ok) {
            EXPECT_EQ(v.ParSurvivors, -1);
        }
    }
}

// The par is the best plan's: collecting first leaves 5 + 4 - 8 = 1 standing,
// and the cells are what its trenches dug.
TEST(QuickCheckTest, ParIsTheBestPlansSurvivorsAndCells) {
    Board b;
    b.crowd("player", 20, 5, 5).crowd("neutral", 8, 18, 4).crowd("enemy", 30, 32, 8);
    QuickVerdict v = QuickCheck(b.layout);
    ASSERT_TRUE(v.Ok) << v.Why;
    EXPECT_EQ(v.ParSurvivors, 1);
    EXPECT_EQ(v.Digs, (std::vector<int>{1, 2}));
    EXPECT_GT(v.ParCells, 20) << "two trenches of a dozen cells or more";
    EXPECT_LT(v.ParCells, 400);
}

// A sketch and its board data read as the model's layout: the board's marks,
// its border ring and the boulders blocked; kinds, mechanics and gates named
// as the measured layout names them.
TEST(QuickCheckTest, WrittenLayoutReadsTheBoardDataAndTheSketch) {
    std::string map = "{\"map\": [";
    for (int x = 0; x < 64; ++x) {
        std::string row(64, '.');
        if (x == 10) row[20] = 'o';
        if (x == 11) row[21] = '#';
        map += (x ? ",\"" : "\"") + row + "\"";
    }
    map += "]}";
    LevelSketch s;
    s.Crowds = {{SketchCrowd::Base, 32, 9, 6}, {SketchCrowd::Boss, 32, 50, 12, 0, false},
                {SketchCrowd::Enemy, 12, 40, 4, 5.5f, false}, {SketchCrowd::Enemy, 50, 40, 3, 0, true},
                {SketchCrowd::Collect, 20, 20, 2}};
    s.Boulders = {{40, 30}};
    s.Gates = {{"Double", 0, {30, 30}, {33, 31}}};
    s.DigBudget = 150;
    auto l = WrittenLayout(s, map);
    ASSERT_TRUE(l) << l.Error();
    EXPECT_EQ(l->Size, 64);
    EXPECT_TRUE(l->Dug(10, 20));
    EXPECT_TRUE(l->Blocked(11, 21));
    EXPECT_FALSE(l->Blocked(12, 21));
    EXPECT_TRUE(l->Blocked(40, 30)) << "a boulder";
    EXPECT_TRUE(l->Blocked(0, 30) && l->Blocked(63, 30) && l->Blocked(30, 0) && l->Blocked(30, 63)) << "the ring";
    ASSERT_EQ(l->Crowds.size(), 5u);
    const char* kinds[] = {"player", "boss", "enemy", "enemy", "neutral"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(l->Crowds[i].Kind, kinds[i]);
    EXPECT_EQ(l->Crowds[2].Flags, std::vector<std::string>{"guard"});
    EXPECT_FLOAT_EQ(l->Crowds[2].GuardRadius, 5.5f);
    EXPECT_EQ(l->Crowds[3].Flags, std::vector<std::string>{"hunter"});
    EXPECT_EQ(l->Crowds[1].Size, 12);
    ASSERT_EQ(l->Gates.size(), 1u);
    EXPECT_EQ(l->Gates[0].Effect, "double");
    EXPECT_EQ(l->DigBudget, 150);

    auto broken = WrittenLayout(s, "{\"map\": [\"..\"");
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.Error().find("the sketch's board data"), std::string::npos) << broken.Error();
}

}  // namespace
