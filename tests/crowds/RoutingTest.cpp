// Routing of the player's crowd with real agents on floors dug by hand
// (rectangles of floor in world units, one unit per board cell).
#include "engine/core/Registry.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using Status = CharacterCell::CurentStatus;

namespace {

class RoutingTest : public CrowdFixture {
protected:
    void SetUp() override { MakeSurface(); }

    static Vec3 Flat(Vec3 p) { return {p.x, 0, p.z}; }
};

TEST_F(RoutingTest, WaitsForAChannelTestingEveryFrame) {
    Dig(0, 0, 8, 6);    // base pit
    Dig(30, 0, 36, 6);  // collectable pit, not joined yet
    auto mine = MakeCrowd({4, 0, 3}, 3);
    auto food = MakeCrowd({33, 0, 3}, 4);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 3}, mine);
    auto* pit = MakeCell(CharacterType::Collectable, {33, 0, 3}, food);
    MakeControllers(base, {pit});
    Flow.Game->GameIsLoaded();
    EXPECT_TRUE(mine[0].Agent->Enabled) << "the cell hands out working agents";
    Vec3 start = mine[0].Object->transform()->Position();
    Frames(60);
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_LT(Vec3::Distance(mine[0].Object->transform()->Position(), start), 0.05f) << "nothing moves";

    Dig(8, 2, 30, 4);  // the channel
    Frame();
    EXPECT_EQ(base->curentStatus, Status::Move) << "found on the next frame's search";
    for (auto& c : mine) EXPECT_EQ(Flat(c.Agent->Destination()), (Vec3{33, 0, 3}));
    ASSERT_TRUE(RunUntil([&] { return base->CharacterCount() == 7; }, 20)) << "eaten on arrival";
    EXPECT_EQ(pit->curentStatus, Status::Empty);
    EXPECT_EQ(base->curentStatus, Status::Free);
    // Arrived within the collect distance, not at the point itself.
    float nearest = 1e9f;
    for (auto& c : mine) nearest = std::min(nearest, Vec3::Distance(c.Controller->Position(), {33, 0, 3}));
    EXPECT_LT(nearest, 5.f);
    EXPECT_TRUE(Routing->IsAlive);
    EXPECT_TRUE(Flow.Game->GamIsPlaing) << "a level of collectables is never won";
}

TEST_F(RoutingTest, TiesGoToTheEarlierCellInTheList) {
    Dig(6, 0, 16, 6);
    Dig(24, 0, 30, 6);
    Dig(-10, 0, -4, 6);
    Dig(16, 2, 24, 4);
    Dig(-4, 2, 6, 4);
    for (bool westFirst : {false, true}) {
        SCOPED_TRACE(westFirst);
        // The first character stands at (10, 0, 3): both cells are 17 away.
        auto mine = MakeCrowd({12, 0, 3}, 5);
        auto east = MakeCharacter({27, 0, 3});
        auto west = MakeCharacter({-7, 0, 3});
        auto* base = MakeCell(CharacterType::Player, {12, 0, 3}, mine);
        auto* e = MakeCell(CharacterType::Collectable, {27, 0, 3}, {east});
        auto* w = MakeCell(CharacterType::Enemy, {-7, 0, 3}, {west});
        MakeControllers(base, westFirst ? std::vector<CharacterCell*>{w, e} : std::vector<CharacterCell*>{e, w});
        Routing->InitCells();
        auto cells = Routing->AdmisibleCell();
        ASSERT_EQ(cells.size(), 2u) << "an enemy is reachable as readily as a collectable";
        Vec3 p = mine[0].Controller->Position();
        ASSERT_EQ(Vec3::Distance(p, {27, 0, 3}), Vec3::Distance(p, {-7, 0, 3}));
        EXPECT_EQ(Routing->GetNearestCell(cells, p), westFirst ? w : e);
        EXPECT_EQ(Routing->GetNearestCell({}, p), nullptr);
        scene->Clear();
        MakeSurface();
        for (auto r : std::vector(Rects)) Rects.pop_back(), Dig(r[0], r[1], r[2], r[3]);
    }
}

TEST_F(RoutingTest, NearestByStraightLineNotByPath) {
    Dig(0, 0, 6, 6);    // base
    Dig(24, 0, 30, 6);  // far in a straight line, short by path
    Dig(0, 14, 6, 20);  // near in a straight line, the long way round
    Dig(6, 2, 24, 4);
    Dig(28, 6, 30, 18);
    Dig(6, 16, 28, 18);
    auto mine = MakeCrowd({3, 0, 3}, 1);
    auto a = MakeCharacter({27, 0, 3});
    auto b = MakeCharacter({3, 0, 17});
    auto* base = MakeCell(CharacterType::Player, {3, 0, 3}, mine);
    auto* shortPath = MakeCell(CharacterType::Collectable, {27, 0, 3}, {a});
    auto* straight = MakeCell(CharacterType::Collectable, {3, 0, 17}, {b});
    MakeControllers(base, {shortPath, straight});
    Flow.Game->GameIsLoaded();
    EXPECT_EQ(base->curentStatus, Status::Move);
    EXPECT_EQ(Flat(mine[0].Agent->Destination()), (Vec3{3, 0, 17}));
}

TEST_F(RoutingTest, ReachableOnlyWhenThePathEndsLessThanOneShort) {
    Dig(0, 0, 8, 8);
    auto mine = MakeCrowd({4, 0, 4}, 1);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
    Frame();
    base->SetCharacters();
    // The path to a point above the floor ends on the floor right below it.
    NavPath path;
    ASSERT_TRUE(mine[0].Agent->CalculatePath({5, 0, 5}, path));
    Vec3 end = path.Corners.back();
    auto above = [&](float d) {
        Vec3 t = end + Vec3{0, d, 0};
        // The distance the test will see, exactly d in float.
        while (Vec3::Distance(end, t) < d) t.y = std::nextafter(t.y, 100.f);
        while (Vec3::Distance(end, t) > d) t.y = std::nextafter(t.y, -100.f);
        return t;
    };
    struct Case {
        float height;
        bool reachable;
    };
    for (Case c : {Case{1.0f, false}, Case{0.99f, true}, Case{0.5f, true}}) {
        SCOPED_TRACE(c.height);
        Vec3 t = above(c.height);
        ASSERT_TRUE(mine[0].Agent->CalculatePath(t, path));
        ASSERT_EQ(path.Corners.back(), end);
        ASSERT_EQ(Vec3::Distance(path.Corners.back(), t), c.height);
        EXPECT_EQ(base->CanGoToDestination(t), c.reachable);
    }
    // Too far above the floor for any path to start there: no path, unreachable.
    EXPECT_FALSE(base->CanGoToDestination(end + Vec3{0, 3, 0}));
    // A switched-off first agent answers false.
    mine[0].Agent->Enabled = false;
    EXPECT_FALSE(base->CanGoToDestination({5, 0, 5}));
}

// While the crowd waits for a channel, a target no channel comes near costs no
// path search at all, and one that needs a search to tell (a point a whole unit
// over the floor) is searched once per change of the ground, not every frame.
TEST_F(RoutingTest, AWaitingCrowdSearchesOnlyWhenTheGroundChanged) {
    Dig(0, 0, 8, 8);    // base pit
    Dig(30, 0, 36, 6);  // a pit no channel reaches yet
    auto mine = MakeCrowd({4, 0, 4}, 3);
    auto food = MakeCrowd({33, 0, 3}, 2);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
    auto* far = MakeCell(CharacterType::Collectable, {33, 0, 3}, food);
    Frame();
    base->SetCharacters();
    NavPath path;
    ASSERT_TRUE(mine[0].Agent->CalculatePath({6, 0, 6}, path));
    Vec3 floor = path.Corners.back();
    auto* high = MakeCell(CharacterType::Collectable, floor + Vec3{0, 1.0f, 0}, {});
    ASSERT_FALSE(base->CanGoToDestination(floor + Vec3{0, 1.0f, 0}));
    MakeControllers(base, {far, high});
    Flow.Game->GameIsLoaded();
    NavWorld& world = *Surface->World();

    uint64_t before = world.PathSearches();
    Frames(30);
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_LE(world.PathSearches() - before, 1u) << "the same ground, the same answer";

    Dig(10, 20, 14, 24);  // new ground elsewhere
    before = world.PathSearches();
    Frames(30);
    EXPECT_EQ(world.PathSearches() - before, 1u) << "one search for the point over the floor, none for the far pit";
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_TRUE(Routing->AdmisibleCell().empty());

    Dig(8, 2, 30, 4);  // the channel
    Frame();
    EXPECT_EQ(base->curentStatus, Status::Move) << "found on the next frame's search";
    EXPECT_EQ(Flat(mine[0].Agent->Destination()), (Vec3{33, 0, 3}));
}

TEST_F(RoutingTest, ABeatenCrowdStopsTheRoutingWithoutAnotherMove) {
    Dig(0, 0, 8, 6);
    Dig(16, 0, 24, 6);
    Dig(-16, 0, -8, 6);
    Dig(8, 2, 16, 4);
    Dig(-8, 2, 0, 4);
    auto mine = MakeCrowd({4, 0, 3}, 2);
    auto foes = MakeCrowd({20, 0, 3}, 5);
    auto food = MakeCrowd({-12, 0, 3}, 1);
    mine[0].Object->transform()->SetPosition({7, 0, 3});  // the enemy is the nearer cell
    auto* base = MakeCell(CharacterType::Player, {4, 0, 3}, mine);
    auto* enemy = MakeCell(CharacterType::Enemy, {20, 0, 3}, foes);
    auto* pit = MakeCell(CharacterType::Collectable, {-12, 0, 3}, food);
    MakeControllers(base, {enemy, pit});
    Flow.Game->GameIsLoaded();
    ASSERT_EQ(base->curentStatus, Status::Move);
    ASSERT_TRUE(RunUntil([&] { return !Routing->IsAlive; }, 20));
    EXPECT_EQ(base->curentStatus, Status::Empty);
    EXPECT_FALSE(Flow.Game->GamIsPlaing);
    EXPECT_EQ(pit->curentStatus, Status::Free) << "no move after the loss";
    EXPECT_EQ(enemy->CharacterCount(), 3);
    EXPECT_EQ(enemy->curentStatus, Status::Free) << "a winning enemy keeps its status";
}

TEST_F(RoutingTest, CollectThenFightThenWin) {
    Dig(0, 0, 8, 6);
    Dig(16, 0, 24, 6);
    Dig(40, 0, 48, 6);
    Dig(8, 2, 16, 4);
    Dig(24, 2, 40, 4);
    auto mine = MakeCrowd({4, 0, 3}, 3);
    auto food = MakeCrowd({20, 0, 3}, 4);
    auto foes = MakeCrowd({44, 0, 3}, 5);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 3}, mine);
    auto* pit = MakeCell(CharacterType::Collectable, {20, 0, 3}, food);
    auto* enemy = MakeCell(CharacterType::Enemy, {44, 0, 3}, foes);
    MakeControllers(base, {enemy, pit});
    Flow.Game->GameIsLoaded();
    ASSERT_TRUE(RunUntil([&] { return !Routing->IsAlive; }, 40));
    EXPECT_EQ(pit->curentStatus, Status::Empty);
    EXPECT_EQ(enemy->curentStatus, Status::Empty);
    EXPECT_EQ(base->CharacterCount(), 2);
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_FALSE(Flow.Game->GamIsPlaing);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
}

// IsAlive is read only at the start of a pass: a pass waiting out a fight when
// the level is won still orders one move, and nothing after it.
TEST_F(RoutingTest, APassUnderWayAtTheWinStillEatsOnce) {
    Dig(0, 0, 24, 6);
    auto mine = MakeCrowd({4, 0, 3}, 3);
    auto near = MakeCrowd({8, 0, 3}, 2);
    auto far = MakeCrowd({20, 0, 3}, 2);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 3}, mine);
    auto* first = MakeCell(CharacterType::Collectable, {8, 0, 3}, near);
    auto* second = MakeCell(CharacterType::Collectable, {20, 0, 3}, far);
    MakeControllers(base, {second, first});
    Routing->InitCells();
    base->curentStatus = Status::Waithing;  // as if fighting
    Routing->StartCeckCell();               // the pass waits 0.4 s
    Frame();
    base->SetFree();
    Routing->CheckForWin();  // no enemy cell: won at once
    EXPECT_FALSE(Flow.Game->GamIsPlaing);
    EXPECT_FALSE(Routing->IsAlive);
    for (auto& c : mine) EXPECT_EQ(c.Anim->TriggerFireCount("Win"), 1);
    EXPECT_EQ(first->curentStatus, Status::Free);

    RunFor(0.5f);
    EXPECT_EQ(first->curentStatus, Status::Empty) << "the pass under way still walks to the nearest cell";
    EXPECT_EQ(base->CharacterCount(), 5);
    RunFor(2);
    EXPECT_EQ(Routing->RunningRoutineCount(), 0) << "routing has ended";
    EXPECT_EQ(second->curentStatus, Status::Free) << "only one move after the win";
    EXPECT_EQ(base->curentStatus, Status::Free);
}

TEST_F(RoutingTest, AuthoringCommandListsEveryOtherCellInSceneOrder) {
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, {});
    auto* a = MakeCell(CharacterType::Enemy, {1, 0, 0}, {});
    auto* b = MakeCell(CharacterType::Collectable, {2, 0, 0}, {});
    MakeControllers(base, {b});
    ASSERT_TRUE(Registry::RunCommand(Routing, "SetOllCells"));
    ASSERT_EQ(Routing->AnotherCells.size(), 2u);
    EXPECT_EQ(Routing->AnotherCells[0].Get(), a);
    EXPECT_EQ(Routing->AnotherCells[1].Get(), b);
}

}  // namespace
