// The mechanics beyond the base rules, each on a small floor dug by hand: a
// guard that blocks its pit, gates that change the crowd once, a hunter that
// comes out when a trench joins it to the player's crowd, and the dig budget's
// loss when the crowd is stuck. Also the loader's refusal of bad values.
#include <algorithm>
#include <limits>

#include "crowds/Gate.h"
#include "digging/DrowPatchController.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Time.h"
#include "engine/nav/NavWorld.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using CellStatus = CharacterCell::CurentStatus;

namespace {

class MechanicsTest : public CrowdFixture {
protected:
    void SetUp() override { MakeSurface(); }

    static bool Admits(BaseCellController& r, CharacterCell* c) {
        auto cells = r.AdmisibleCell();
        return std::find(cells.begin(), cells.end(), c) != cells.end();
    }
    bool Lost() const { return !Flow.Game->GamIsPlaing && !Flow.Game->HasWon(); }
    bool Won() const { return Flow.Game->HasWon(); }
};

// The guard (1) sits above the corridor from the base (3) to a collectable; its
// pit's zone (radius 8) reaches over the corridor, so the collectable is reached
// only by a detour, walked well clear of the guard. A second collectable behind
// the guard stays out of the admissible list until the guard is beaten.
TEST_F(MechanicsTest, AGuardBlocksItsPitForEveryTargetButItselfUntilItFalls) {
    Dig(0, 0, 8, 6);      // base pit
    Dig(8, 2, 36, 4);     // the corridor, under the guard's zone
    Dig(36, 0, 42, 6);    // collectable pit
    Dig(20, 8, 26, 14);   // the guard's pit, not joined yet
    Dig(20, 16, 26, 22);  // behind the guard
    Dig(22, 14, 24, 16);
    auto mine = MakeCrowd({4, 0, 3}, 3);
    auto food = MakeCrowd({39, 0, 3}, 2);
    auto guardCrowd = MakeCrowd({23, 0, 11}, 1);
    auto hidden = MakeCrowd({23, 0, 19}, 2);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 3}, mine);
    auto* pit = MakeCell(CharacterType::Collectable, {39, 0, 3}, food);
    auto* guard = MakeCell(CharacterType::Enemy, {23, 0, 11}, guardCrowd);
    auto* behind = MakeCell(CharacterType::Collectable, {23, 0, 19}, hidden);
    guard->GuardRadius = 8;
    MakeControllers(base, {pit, guard, behind});
    Flow.Game->GameIsLoaded();
    Frame();
    ASSERT_GE(guard->GuardZone(), 0);
    EXPECT_TRUE(base->CanGoToDestination(pit->PointPosition(), 0)) << "the corridor joins them on the ground";
    EXPECT_FALSE(Admits(*Routing, pit)) << "but only through the guard's zone";
    EXPECT_FALSE(Admits(*Routing, behind));
    Frames(30);
    EXPECT_EQ(base->curentStatus, CellStatus::Free) << "nothing to go to";

    // A detour far below the corridor: the collectable is reachable that way.
    Dig(2, -12, 6, 0);
    Dig(2, -12, 42, -8);
    Dig(38, -8, 42, 0);
    float nearest = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& c : mine)
                if (c.Controller->IsAlive)
                    nearest = std::min(nearest, Vec3::Distance(c.Controller->Position(), guard->PointPosition()));
            return base->CharacterCount() == 5;
        },
        30))
        << "eaten by way of the detour";
    EXPECT_GT(nearest, guard->GuardRadius) << "no character came into the guard's zone";

    // Joined to the corridor, the guard is the nearest target; the cell behind it is not admissible yet.
    Dig(22, 4, 24, 8);
    ASSERT_TRUE(RunUntil([&] { return base->curentStatus == CellStatus::Move; }, 2));
    EXPECT_TRUE(Admits(*Routing, guard) || base->curentStatus != CellStatus::Free);
    EXPECT_NE(behind->curentStatus, CellStatus::Empty);
    ASSERT_TRUE(RunUntil([&] { return guard->curentStatus == CellStatus::Empty; }, 30)) << "5 against 1";
    EXPECT_EQ(guard->GuardZone(), -1);
    EXPECT_EQ(Surface->World()->Zones(), 0) << "the filter is dropped";
    EXPECT_EQ(Routing->ZonesAvoidedFor(behind), 0);
    ASSERT_TRUE(RunUntil([&] { return behind->curentStatus == CellStatus::Empty; }, 30)) << "then behind it";
    EXPECT_EQ(base->CharacterCount(), 6);
    EXPECT_TRUE(Won());
}

// Gates on the corridor from the base (7) to a collectable (1).
TEST_F(MechanicsTest, AGateChangesTheCrowdOnceWhenItsFirstCharacterEntersIt) {
    struct Case {
        Gate::GateEffect Effect;
        int Amount;
        int AfterGate;  // the crowd just after the gate
        bool Lost;
    };
    for (const Case& c : {Case{Gate::GateEffect::Double, 0, 14, false}, Case{Gate::GateEffect::Add, 3, 10, false},
                          Case{Gate::GateEffect::Remove, 2, 5, false}, Case{Gate::GateEffect::Remove, 7, 0, true},
                          Case{Gate::GateEffect::Remove, 9, 0, true}}) {
        SCOPED_TRACE(int(c.Effect) * 100 + c.Amount);
        Dig(0, 0, 8, 8);
        Dig(8, 2, 30, 6);
        Dig(30, 0, 38, 8);
        auto mine = MakeCrowd({4, 0, 3}, 7);
        auto food = MakeCrowd({34, 0, 4}, 1);
        auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
        auto* pit = MakeCell(CharacterType::Collectable, {34, 0, 4}, food);
        Gate* gate = nullptr;
        Authored([&](std::vector<GameObject*>& made) {
            GameObject* o = Make("gate");
            gate = o->AddComponent<Gate>();
            gate->Effect = c.Effect;
            gate->Amount = c.Amount;
            gate->From = {16, 0};
            gate->To = {18, 8};  // across the corridor: cells x 16..18
            made.push_back(o);
        });
        int fired = 0, before = -1, after = -1;
        SignalConnection watch(Gate::Fired, [&](Gate&, int b, int a) { ++fired, before = b, after = a; });
        MakeControllers(base, {pit});
        Flow.Game->GameIsLoaded();
        ASSERT_TRUE(RunUntil([&] { return gate->Used(); }, 20));
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(before, 7);
        EXPECT_EQ(after, c.AfterGate);
        if (c.Lost) {
            Frames(5);
            EXPECT_TRUE(Lost());
            EXPECT_EQ(Flow.Game->LoseReason(), "Lost at a gate");
            EXPECT_EQ(base->curentStatus, CellStatus::Empty);
        } else {
            EXPECT_EQ(base->CharacterCount(), c.AfterGate);
            ASSERT_TRUE(RunUntil([&] { return pit->curentStatus == CellStatus::Empty; }, 20))
                << "the newcomers walk on with the crowd";
            EXPECT_EQ(base->CharacterCount(), c.AfterGate + 1);
            EXPECT_EQ(fired, 1) << "a gate fires once";
            EXPECT_FALSE(Lost());
            for (auto& r : base->CurentCharacters) {
                ASSERT_TRUE(r);
                EXPECT_EQ(r->Cells.Get(), base);
            }
        }
        scene->Clear();
        Rects.clear();
        MakeSurface();
    }
}

// A hunter in its pit at the far end; the trench that joins it to the player's
// crowd is dug once the level runs. The hunter comes out, the two meet on the
// trench, and the fight there settles the level by the fight rules.
TEST_F(MechanicsTest, AHunterComesOutWhenJoinedAndFightsWhereTheCrowdsMeet) {
    struct Case {
        int Hunter;
        bool BaseWins;
        int Survivors;
    };
    for (const Case& c : {Case{3, true, 2}, Case{5, false, 0}, Case{8, false, 0}}) {
        SCOPED_TRACE(c.Hunter);
        Dig(0, 0, 8, 8);
        Dig(52, 0, 60, 8);
        auto mine = MakeCrowd({4, 0, 3}, 5);
        auto them = MakeCrowd({56, 0, 3}, c.Hunter);
        auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
        auto* hunter = MakeCell(CharacterType::Enemy, {56, 0, 4}, them);
        hunter->Hunter = true;
        MakeControllers(base, {hunter});
        Flow.Game->GameIsLoaded();
        Frames(30);
        EXPECT_EQ(hunter->curentStatus, CellStatus::Free) << "nothing joins it yet";
        Dig(8, 2, 52, 6);
        ASSERT_TRUE(RunUntil([&] { return hunter->curentStatus == CellStatus::Hunting; }, 1));
        ASSERT_TRUE(RunUntil([&] { return hunter->curentStatus != CellStatus::Hunting; }, 20));
        // Where the hunter's cell was when the fight began: on the trench between the pits.
        const Vec3 met = hunter->PointPosition();
        EXPECT_GT(met.x, 8);
        EXPECT_LT(met.x, 52);
        EXPECT_EQ(base->curentStatus, CellStatus::Waithing);
        ASSERT_TRUE(RunUntil([&] { return !Flow.Game->GamIsPlaing; }, 30));
        EXPECT_EQ(Won(), c.BaseWins);
        EXPECT_EQ(base->CharacterCount(), c.Survivors);
        EXPECT_EQ(hunter->curentStatus == CellStatus::Empty, c.BaseWins);
        scene->Clear();
        Rects.clear();
        MakeSurface();
    }
}

// With the budget spent and nothing to go to, the level is lost after 3 s of
// game time; with dirt left, or something in reach, it waits for good.
TEST_F(MechanicsTest, ASpentBudgetLosesAStuckLevelAfterThreeSeconds) {
    struct Case {
        int Budget;
        bool Joined;
        bool Lost;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{-1, false, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.Budget * 10 + c.Joined);
        Dig(0, 0, 8, 8);
        Dig(30, 0, 38, 8);
        if (c.Joined) Dig(8, 2, 30, 6);
        auto mine = MakeCrowd({4, 0, 3}, 3);
        auto them = MakeCrowd({34, 0, 4}, 2);
        auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
        auto* enemy = MakeCell(CharacterType::Enemy, {34, 0, 4}, them);
        Authored([&](std::vector<GameObject*>& made) {
            GameObject* o = Make("brush");
            o->AddComponent<DrowPatchController>()->DigBudget = c.Budget;
            made.push_back(o);
        });
        MakeControllers(base, {enemy});
        Flow.Game->GameIsLoaded();
        const float start = Time::GameTime();
        bool lost = RunUntil([&] { return Lost(); }, 6);
        EXPECT_EQ(lost, c.Lost);
        if (c.Lost) {
            EXPECT_NEAR(Time::GameTime() - start, BaseCellController::OutOfDirtSeconds, 0.1f);
            EXPECT_EQ(Flow.Game->LoseReason(), "Out of dirt");
        }
        if (c.Joined) {
            EXPECT_TRUE(RunUntil([&] { return Won(); }, 30)) << "a crowd on its way is not stuck";
        }
        scene->Clear();
        Rects.clear();
        MakeSurface();
    }
}

TEST_F(MechanicsTest, TheLoaderRefusesBadMechanicValuesWithOneLine) {
    struct Case {
        const char* Component;
        const char* Field;
    };
    for (const Case& c : {Case{R"({"type": "Gate", "Effect": "Triple"})", "Effect"},
                          Case{R"({"type": "DrowPatchController", "DigBudget": -5})", "DigBudget"},
                          Case{R"({"type": "CharacterCell", "GuardRadius": -1})", "GuardRadius"}}) {
        SCOPED_TRACE(c.Field);
        ContentLoader loader(*scene);
        const std::string text =
            std::string(R"({"objects": [{"id": "x", "name": "X", "components": [)") + c.Component + "]}]}";
        auto r = loader.LoadTemplateText(text, "levels/level99");
        ASSERT_FALSE(r);
        EXPECT_NE(r.Error().find("level99"), std::string::npos) << r.Error();
        EXPECT_NE(r.Error().find(c.Field), std::string::npos) << r.Error();
        EXPECT_EQ(r.Error().find('\n'), std::string::npos) << "one line: " << r.Error();
    }
}

}  // namespace
