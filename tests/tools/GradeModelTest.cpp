// The grader's model of a level and its checks: the planner sees through a
// trap that the fixed rule walks into, and each broken rule is named.
#include <gtest/gtest.h>

#include <string>

#include "tools/GradeModel.h"

using namespace burrow;

namespace {

// A 40 x 40 board with a blocked border ring and square pits of 5 x 5.
struct Fixture {
    LevelLayout layout;
    Fixture() {
        layout.Size = 40;
        layout.Cells.assign(40, std::string(40, '.'));
        for (int i = 0; i < 40; ++i) {
            layout.Cells[0][size_t(i)] = layout.Cells[39][size_t(i)] = '#';
            layout.Cells[size_t(i)][0] = layout.Cells[size_t(i)][39] = '#';
        }
    }
    void crowd(const std::string& kind, int x, int y, int size) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) layout.Cells[size_t(y + dy)][size_t(x + dx)] = 'o';
        layout.Crowds.push_back({kind, size, {x, y}, {}, {}});
    }
    void channel(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int dx = -1; dx <= 1; ++dx) layout.Cells[size_t(y)][size_t(x + dx)] = 'o';
    }
};

// The trap: the nearest neutral crowd (3) sits in a pre-cut channel that runs
// on to an enemy of 10. The rule (neutral crowds first, nearest first) eats it
// at 5 + 3 = 8 and is walked straight into the enemy; the planner fetches the
// far neutral crowd (4) first and arrives with 12.
Fixture trap() {
    Fixture f;
    f.crowd("player", 20, 4, 5);
    f.crowd("neutral", 20, 16, 3);  // 1
    f.crowd("enemy", 20, 30, 10);   // 2
    f.crowd("neutral", 5, 10, 4);   // 3: from there the channel's neutral end is nearer than the enemy
    f.channel(20, 16, 30);
    return f;
}

TEST(GradeModelTest, PlannerFindsTheOrderThatTheRuleLoses) {
    Fixture f = trap();
    LevelModel model(f.layout);
    ModelState rule = model.PlayDigs({1, 3, 2});
    EXPECT_EQ(rule.Result, ModelState::Lost);
    EXPECT_EQ(rule.Visits, (std::vector<int>{1, 2})) << "the channel leads on to the enemy at once";

    auto plans = SearchPlans(model, 3);
    ASSERT_FALSE(plans.empty());
    EXPECT_TRUE(plans[0].Won);
    EXPECT_EQ(plans[0].Survivors, 2);
    ASSERT_FALSE(plans[0].Digs.empty());
    EXPECT_EQ(plans[0].Digs[0], 3) << "the far neutral crowd first";
    ModelState best = model.PlayDigs(plans[0].Digs);
    EXPECT_EQ(best.Visits, (std::vector<int>{3, 1, 2}));
    EXPECT_GT(best.CellsDug, 0);

    // Orders digging can produce: (1, 2, ...) loses, (3, 1, 2) wins; a dig
    // to the enemy reaches the neutral crowd in its channel first, so no order
    // starts with it.
    OrderCount orders = CountWinningOrders(model);
    EXPECT_FALSE(orders.Sampled);
    EXPECT_EQ(orders.Produced, 2);
    EXPECT_EQ(orders.Won, 1);
}

TEST(GradeModelTest, TrenchesKeepClearOfOtherCrowds) {
    Fixture f;
    f.crowd("player", 20, 4, 5);
    f.crowd("enemy", 20, 12, 2);    // right in the way
    f.crowd("neutral", 20, 30, 4);  // behind it
    LevelModel model(f.layout);
    ModelState s = model.Start();
    ASSERT_TRUE(model.DigTo(s, 2));
    model.Settle(s);
    EXPECT_EQ(s.Visits, (std::vector<int>{2})) << "the trench went round the enemy's pit";
    // Rock from wall to wall: nothing can be dug to.
    for (int x = 1; x < 39; ++x) f.layout.Cells[20][size_t(x)] = '#';
    LevelModel walled(f.layout);
    ModelState w = walled.Start();
    EXPECT_FALSE(walled.DigTo(w, 2));
}

TEST(GradeModelTest, BossNeedsMoreThanItsHealth) {
    for (auto [crowd, won] : {std::pair{13, false}, std::pair{14, true}}) {
        Fixture f;
        f.crowd("player", 20, 4, crowd);
        f.crowd("boss", 20, 30, 13);
        ModelState s = LevelModel(f.layout).PlayDigs({1});
        EXPECT_EQ(s.Result, won ? ModelState::Won : ModelState::Lost) << crowd;
        if (won) {
            EXPECT_EQ(s.Crowd, 1);
        }
    }
}

TEST(GradeModelTest, LayoutDistanceSeesMovedCrowdsAndRock) {
    Fixture a = trap();
    EXPECT_DOUBLE_EQ(LayoutDistance(a.layout, a.layout), 0.0);
    Fixture b = trap();
    b.layout.Crowds[2].Size = 11;  // a slightly bigger enemy: still a near-copy
    EXPECT_LT(LayoutDistance(a.layout, b.layout), kNearCopyDistance);
    Fixture c;
    c.crowd("player", 5, 35, 8);
    c.crowd("boss", 34, 5, 20);
    c.crowd("enemy", 30, 30, 2);
    for (int x = 5; x < 30; ++x) c.layout.Cells[20][size_t(x)] = '#';
    EXPECT_GT(LayoutDistance(a.layout, c.layout), kNearCopyDistance);
}

// Each rule of what a level must be, broken on its own, is named in why.
TEST(GradeModelTest, EachBrokenRuleIsNamed) {
    GradeFigures good;
    good.PlannerRuns = good.PlannerWins = 5;
    good.PlannerSeconds = 40;
    good.RuleWins = 1;
    good.NearestLevel = 3;
    good.NearestDistance = 0.8;
    EXPECT_TRUE(LevelChecks(good).empty());
    struct Case {
        const char* rule;
        void (*breakIt)(GradeFigures&);
    } cases[] = {
        {"planner", [](GradeFigures& f) { f.PlannerWins = 4; }},
        {"planner", [](GradeFigures& f) { f.PlannerRuns = f.PlannerWins = 3; }},
        {"time", [](GradeFigures& f) { f.PlannerSeconds = 12; }},
        {"time", [](GradeFigures& f) { f.PlannerSeconds = 130; }},
        {"greedy", [](GradeFigures& f) { f.GreedyWins = 1; }},
        {"rule and digAll", [](GradeFigures& f) { f.DigAllWins = 1; }},
        {"near-copy", [](GradeFigures& f) { f.NearestDistance = kNearCopyDistance / 2; }},
    };
    for (auto& c : cases) {
        GradeFigures f = good;
        c.breakIt(f);
        auto why = LevelChecks(f);
        ASSERT_EQ(why.size(), 1u) << c.rule;
        EXPECT_EQ(why[0].rfind(c.rule, 0), 0u) << why[0];
    }
}

}  // namespace

// The mechanics in the model, each on the smallest board that shows it.
TEST(GradeModelTest, MechanicsFollowTheGameRules) {
    {
        SCOPED_TRACE("a guard's pit keeps the walk to what lies past it out");
        Fixture f;
        f.crowd("player", 20, 4, 5);
        f.crowd("neutral", 20, 24, 3);  // 1
        f.crowd("enemy", 27, 14, 1);    // 2: the guard, beside the channel
        f.channel(20, 4, 24);
        f.layout.Crowds[2].Flags = {"guard"};
        f.layout.Crowds[2].GuardRadius = 9;
        LevelModel guarded(f.layout);
        EXPECT_EQ(guarded.Reachable(guarded.Start()), -1) << "the channel runs through the guard's zone";
        f.layout.Crowds[2].GuardRadius = 0;
        LevelModel open(f.layout);
        EXPECT_EQ(open.Reachable(open.Start()), 1);
    }
    struct GateCase {
        const char* Effect;
        int Amount;
        ModelState::Outcome Result;
        int Crowd;
    };
    for (const GateCase& c : {GateCase{"double", 0, ModelState::Stuck, 15}, GateCase{"add", 2, ModelState::Stuck, 10},
                              GateCase{"remove", 7, ModelState::Lost, 0}}) {
        SCOPED_TRACE(c.Effect);
        Fixture f;
        f.crowd("player", 20, 4, 7);
        f.crowd("neutral", 20, 24, 1);
        f.crowd("enemy", 5, 35, 30);  // never reached: the level goes on
        f.channel(20, 4, 24);
        f.layout.Gates.push_back({c.Effect, c.Amount, {18, 12}, {22, 14}});
        LevelModel model(f.layout);
        ModelState s = model.PlayDigs({});
        EXPECT_EQ(s.Result, c.Result);
        EXPECT_EQ(s.Crowd, c.Crowd) << "the gate fires once, on the walk";
    }
    {
        SCOPED_TRACE("a hunter joined to the crowd's ground is met first");
        Fixture f;
        f.crowd("player", 20, 4, 5);
        f.crowd("neutral", 20, 14, 3);  // 1: nearer
        f.crowd("enemy", 20, 32, 4);    // 2: the hunter
        f.channel(20, 4, 32);
        f.layout.Crowds[2].Flags = {"hunter"};
        LevelModel model(f.layout);
        ModelState s = model.PlayDigs({});
        EXPECT_EQ(s.Visits, (std::vector<int>{2})) << "won at 5 against 4 before the neutral crowd";
        EXPECT_EQ(s.Result, ModelState::Won);
    }
    {
        SCOPED_TRACE("a dig budget refuses a trench it cannot pay for");
        Fixture f;
        f.crowd("player", 20, 4, 5);
        f.crowd("enemy", 20, 30, 2);
        for (int budget : {10, 200}) {
            f.layout.DigBudget = budget;
            LevelModel model(f.layout);
            ModelState s = model.Start();
            EXPECT_EQ(model.DigTo(s, 1), budget == 200) << budget;
        }
    }
}
