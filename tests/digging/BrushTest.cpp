#include <gtest/gtest.h>

#include "digging/DigParticleController.h"
#include "digging/DrowPatchController.h"
#include "digging/ParticleDestroy.h"
#include "engine/core/Time.h"
#include "engine/input/SceneInput.h"
#include "tests/digging/DiggingFixture.h"

using namespace engine;

namespace {
// Records what reaches the per-cell slot instead of digging.
class RecordingBrush : public DrowPatchController {
    BURROW_COMPONENT(RecordingBrush)
public:
    std::vector<GridPoint> Visited;
    void SetDrowedAtTable(int x, int y) override { Visited.push_back({x, y}); }
};
}  // namespace
BURROW_REGISTER(RecordingBrush) { type.Inherit<DrowPatchController>(); }

namespace {
class BrushTest : public DiggingFixture {
protected:
    // A new, empty scene for the next swipe of a table.
    void FreshScene() {
        scene.reset();
        scene = std::make_unique<Scene>();
        engine::LatchInputEachFrame(*scene);
        Input::Reset();
    }

    // A level with brush, spawner and a particle template.
    DrowPatchController* MakeLevel(bool blockLastLines = false) {
        MakeBoard(64, blockLastLines);
        MakeRenderTransform();
        MakeGround();
        MakeCamera();
        particleTemplate = scene->CreateTemplate("dig_particles");
        particleTemplate->AddComponent<ParticleDestroy>()->time = 0.5f;
        spawner = Spawn<DigParticleController>("spawner");
        spawner->refParticles = particleTemplate;
        brush = Spawn<DrowPatchController>("brush");
        brush->TestNode = board;
        brush->RenderTransform = renderTransform;
        brush->DigParticles = particleTemplate;
        return brush;
    }
    int Effects() const { return int(scene->FindObjectsOfType<ParticleDestroy>().size()); }

    GameObject* particleTemplate = nullptr;
    DigParticleController* spawner = nullptr;
    DrowPatchController* brush = nullptr;
};
}  // namespace

TEST_F(BrushTest, DiscVisitsCellsInOrderWithTheStrictTest) {
    auto* rec = Spawn<RecordingBrush>("brush");
    struct Case {
        int Radius;
        size_t Count;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 9}, {3, 25}, {4, 45}};
    for (auto& c : cases) {
        rec->Visited.clear();
        rec->Drow(10, 20, c.Radius);
        EXPECT_EQ(rec->Visited.size(), c.Count) << "radius " << c.Radius;
        for (auto p : rec->Visited) EXPECT_LT((p.x - 10) * (p.x - 10) + (p.y - 20) * (p.y - 20), c.Radius * c.Radius);
    }
    // Through SetDrowed with PixelSize 2: the 3 x 3 square, x outer, y inner.
    rec->Visited.clear();
    rec->SetDrowed({10, 20});
    EXPECT_EQ(rec->Visited, Square(9, 11, 19, 21));
    // Radius 3: the strict test keeps the corners (2, 2) of the 5 x 5 square
    // (8 < 9) and drops (3, 0) (9 < 9 fails), so it is the whole 5 x 5 square.
    rec->Visited.clear();
    rec->Drow(0, 0, 3);
    EXPECT_EQ(rec->Visited, Square(-2, 2, -2, 2));
    // Off-board cells are passed on too: the board decides.
    rec->Visited.clear();
    rec->Drow(-100, 5000, 1);
    EXPECT_EQ(rec->Visited, (std::vector<GridPoint>{{-100, 5000}}));
}

TEST_F(BrushTest, CalculatePointRoundsHalfToEvenAndClamps) {
    auto* b = Spawn<DrowPatchController>("brush");
    b->RenderTransform = MakeRenderTransform();
    struct Case {
        float X, Z;
        GridPoint Expected;
    } cases[] = {
        {0.5f, 1.5f, {0, 2}}, {2.5f, 3.5f, {2, 4}},     {-0.5f, -0.4f, {0, 0}}, {-7, 0.51f, {0, 1}},
        {64, 65, {64, 65}},   {84.4f, 84.6f, {84, 84}}, {1000, -1000, {84, 0}}, {1e30f, 2.49f, {84, 2}},
    };
    for (auto& c : cases) EXPECT_EQ(b->CalculatePoint({c.X, 123.f, c.Z}), c.Expected) << c.X << ", " << c.Z;

    // Origin and per-axis scale; world y and the y scale play no part.
    renderTransform->transform()->SetPosition({10, 50, -4});
    renderTransform->transform()->SetLocalScale({2, 7, 0.5f});
    EXPECT_EQ(b->CalculatePoint({15, -3, -2.75f}), (GridPoint{2, 2}));  // 2.5 -> 2, 2.5 -> 2
    EXPECT_EQ(b->CalculatePoint({17, 0, -2.25f}), (GridPoint{4, 4}));   // 3.5 -> 4, 3.5 -> 4
    b->Resolution = 3;
    EXPECT_EQ(b->CalculatePoint({17, 0, -2.25f}), (GridPoint{3, 3}));
    // A zero scale gives no number; it must not wrap into a huge coordinate.
    renderTransform->transform()->SetLocalScale({0, 1, 0});
    EXPECT_EQ(b->CalculatePoint({10, 0, -4}), (GridPoint{0, 0}));
    EXPECT_EQ(b->CalculatePoint({11, 0, -5}), (GridPoint{3, 0}));
    EXPECT_EQ(DrowPatchController::RoundHalfToEven(-1.5), -2);
    EXPECT_EQ(DrowPatchController::RoundHalfToEven(-2.5), -2);
}

TEST_F(BrushTest, HeldPointerOverTheGroundDigsTheDisc) {
    MakeLevel();
    EXPECT_EQ(DrowPatchController::Instance.Get(), brush);
    PointAt(10.2f, 19.6f, false);
    Frames(3);
    EXPECT_TRUE(Dug().empty()) << "pointer not held";
    PointAt(10.2f, 19.6f);
    Frame();
    EXPECT_EQ(Dug(), Square(9, 11, 19, 21));
    PointAt(10.2f, 19.6f, false);
    Frame();
    PointAt(-3, 30);  // a new touch before the origin: clamps to x = 0, the disc covers 0 and 1
    Frame();
    auto dug = Dug();
    for (GridPoint p : Square(0, 1, 29, 31)) EXPECT_NE(std::find(dug.begin(), dug.end(), p), dug.end());
    EXPECT_EQ(dug.size(), 15u);
}

TEST_F(BrushTest, NothingIsDugWhileAScreenOwnsThePointer) {
    MakeLevel();
    int shop = 0;
    Input::ClaimPointer(&shop);
    PointAt(10.2f, 19.6f);
    Frames(3);
    EXPECT_TRUE(Dug().empty());
    Input::ReleasePointer(&shop);
    Frame();
    EXPECT_EQ(Dug(), Square(9, 11, 19, 21));
}

TEST_F(BrushTest, CoordinatesPastTheBoardAndMissedRays) {
    MakeLevel();
    PointAt(64, 10);  // maps to 64: the disc still reaches 63
    Frame();
    EXPECT_EQ(Dug(), Square(63, 63, 9, 11));
    for (float x : {65.f, 70.f, 200.f}) {  // 65 and beyond, up to the clamp at 84: nothing
        PointAt(x, 40, false);
        Frame();
        PointAt(x, 40);
        Frame();
    }
    EXPECT_EQ(Dug().size(), 3u);
    // A ray that meets no "Ground" collider digs nothing.
    scene->FindByName("ground")->Layer = Layers::Default;
    PointAt(30, 30);
    Frame();
    EXPECT_EQ(Dug().size(), 3u);
}

TEST_F(BrushTest, ParticlesOnlyForAcceptedCellsAtTheirPosition) {
    MakeLevel();
    renderTransform->transform()->SetPosition({1, 7, 2});
    renderTransform->transform()->SetLocalScale({2, 3, 4});
    Time::SetRealTime(10);
    brush->SetDrowedAtTable(5, 6);
    auto effects = scene->FindObjectsOfType<ParticleDestroy>();
    ASSERT_EQ(effects.size(), 1u);
    // z steps by the y scale; world y is 0; no half-cell offset.
    EXPECT_EQ(effects[0]->transform()->Position(), (Vec3{11, 0, 20}));
    EXPECT_EQ(effects[0]->gameObject()->Parent(), nullptr);

    Time::SetRealTime(20);
    brush->SetDrowedAtTable(5, 6);   // already dug: the board says no
    brush->SetDrowedAtTable(-1, 6);  // off the board
    EXPECT_EQ(Effects(), 1);

    // A blocked undug cell stays undug, yet the board answers true: particles.
    Cell(7, 7)->Blocked = true;
    brush->SetDrowedAtTable(7, 7);
    EXPECT_FALSE(Cell(7, 7)->Drowed);
    EXPECT_EQ(Effects(), 2);

    // Without DigParticles, or without a spawner, cells are dug silently.
    Time::SetRealTime(30);
    brush->DigParticles = nullptr;
    brush->SetDrowedAtTable(8, 8);
    brush->DigParticles = particleTemplate;
    Destroy(spawner->gameObject());
    brush->SetDrowedAtTable(9, 9);
    EXPECT_TRUE(Cell(8, 8)->Drowed && Cell(9, 9)->Drowed);
    EXPECT_EQ(Effects(), 2);
}

TEST_F(BrushTest, SpawnerRateLimitFollowsRealTimeStrictly) {
    MakeLevel();
    spawner->DelayTime = 0.5f;
    struct Step {
        float RealTime;
        bool Spawns;
    } steps[] = {
        {0.25f, false},  // the first effect only after DelayTime since start
        {0.5f, false},   // exactly DelayTime: dropped
        {0.75f, true},  {1.0f, false}, {1.25f, false}, {1.5f, true}, {1.5f, false}, {9, true},
    };
    int expected = 0;
    for (auto& s : steps) {
        Time::SetRealTime(s.RealTime);
        spawner->AddParticles({1, 0, 1});
        expected += s.Spawns;
        EXPECT_EQ(Effects(), expected) << "at " << s.RealTime;
    }
}

TEST_F(BrushTest, HoldingOverBlockedCellsSpawnsAtTheRealTimeRate) {
    MakeLevel();
    particleTemplate->GetComponent<ParticleDestroy>()->time = 1000;  // keep every effect countable
    for (GridPoint p : Square(19, 21, 19, 21)) Cell(p.x, p.y)->Blocked = true;
    Time::SetTimeScale(0);  // game time stands still; the limit counts real time
    PointAt(20, 20);
    RunFor(1);
    Time::SetTimeScale(1);
    int spawned = Effects();
    EXPECT_GE(spawned, 7);  // one per 0.1 s of real time, at 60 frames a second
    EXPECT_LE(spawned, 10);
    EXPECT_TRUE(Dug().empty());
    // Once the cells are dug, holding still asks for nothing.
    for (GridPoint p : Square(19, 21, 19, 21)) Cell(p.x, p.y)->Blocked = false;
    Frame();
    EXPECT_EQ(Dug().size(), 9u);
    int afterDigging = Effects();
    RunFor(1);
    EXPECT_EQ(Effects(), afterDigging);
}

TEST_F(BrushTest, ParticleDestroyEndsTheEffectAfterItsTime) {
    auto* o = Make("effect");
    auto* pd = o->AddComponent<ParticleDestroy>();
    EXPECT_FLOAT_EQ(pd->time, 2);
    pd->time = 0.5f;
    Frame();  // starts: the time is fixed now
    pd->time = 100;
    Ref<GameObject> ref(o);
    RunFor(0.45f);
    EXPECT_TRUE(ref);
    RunFor(0.1f);
    EXPECT_FALSE(ref);
}

// A held finger draws a stroke: whatever the speed of the swipe, the same
// cells are dug, and none are skipped between the frames' points.
TEST_F(BrushTest, SwipesDigTheSameCellsAtAnySpeed) {
    const std::vector<Vec2> path = {{8.3f, 10.2f}, {40.7f, 22.9f}, {21.4f, 50.6f}, {52.2f, 47.1f}};
    std::vector<GridPoint> slow;
    for (float speed : {300.f, 1500.f, 3000.f}) {
        FreshScene();
        MakeLevel();
        const float pxPerCell =
            Vec3::Distance(camera->WorldToScreenPoint({0, 0, 0}), camera->WorldToScreenPoint({1, 0, 0}));
        if (speed == 3000.f) {
            ASSERT_GT(speed / 60, 3 * pxPerCell) << "a fast swipe moves several cells a frame";
        }
        Swipe(path, speed);
        Frames(120);  // the neighbourhood checks drain
        std::vector<GridPoint> dug = Dug();
        // Every cell the finger passed over is dug, with its neighbours (radius 2).
        for (size_t leg = 0; leg + 1 < path.size(); ++leg)
            for (float t = 0; t <= 1; t += 0.01f) {
                Vec2 p = path[leg] + (path[leg + 1] - path[leg]) * t;
                GridPoint c{int(std::lround(p.x)), int(std::lround(p.y))};
                for (GridPoint q : Square(c.x - 1, c.x + 1, c.y - 1, c.y + 1))
                    EXPECT_TRUE(Cell(q.x, q.y)->Drowed)
                        << "at " << speed << " px/s, cell (" << q.x << ", " << q.y << ")";
            }
        if (slow.empty()) {
            slow = dug;
        } else {
            EXPECT_EQ(dug, slow) << "at " << speed << " px/s";
        }
    }
}

// A finger that slides off the board digs up to its edge at any speed: the
// ground ends with the board here, as in the levels (whose board origin sits
// half a cell before the ground's edge), and a fast swipe's last point on the
// board may lie several cells short of the edge.
TEST_F(BrushTest, SwipesOffTheBoardDigUpToTheEdgeAtAnySpeed) {
    struct Case {
        const char* Name;
        std::vector<Vec2> Path;  // world x, z; the last point off the board
        GridPoint Edge;          // the cell on the edge where the path leaves (the board
                                 // coordinate is the world's plus half a cell)
        GridPoint Along;         // along that edge: the finger's disc spans three cells
    } cases[] = {
        {"up past the far edge", {{20.2f, 27.4f}, {20.2f, 90.f}}, {21, 63}, {1, 0}},
        {"a bend, then off the right side", {{10.3f, 12.6f}, {40.1f, 20.2f}, {75.f, 48.3f}}, {63, 40}, {0, 1}},
        {"down and left off the near side", {{32.64f, 26.65f}, {-9.f, -3.f}}, {0, 4}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<GridPoint> slow;
        for (float speed : {300.f, 1500.f, 3000.f}) {
            FreshScene();
            MakeBoard(64);
            MakeRenderTransform({-0.5f, 0, -0.5f});
            MakeGround()->Size = {64, 64};
            scene->FindByName("ground")->transform()->SetPosition({31.5f, 0, 31.5f});
            MakeCamera();
            brush = Spawn<DrowPatchController>("brush");
            brush->TestNode = board;
            brush->RenderTransform = renderTransform;
            std::vector<Vec2> held;
            Swipe(c.Path, speed, &held);
            if (speed == 3000.f) {
                // The fast finger's last point over the board lies well short of the edge.
                float margin = 1e9f;
                for (Vec2 p : held)
                    if (p.x > -0.5f && p.x < 63.5f && p.y > -0.5f && p.y < 63.5f)
                        margin = std::min({p.x + 0.5f, 63.5f - p.x, p.y + 0.5f, 63.5f - p.y});
                ASSERT_GT(margin, 2.f) << "the last held point on the board is " << margin << " cells from the edge";
            }
            Frames(120);
            std::vector<GridPoint> dug = Dug();
            for (GridPoint q : {c.Edge - c.Along, c.Edge, c.Edge + c.Along})
                EXPECT_TRUE(Cell(q.x, q.y)->Drowed)
                    << "at " << speed << " px/s, edge cell (" << q.x << ", " << q.y << ")";
            if (slow.empty()) {
                slow = dug;
                EXPECT_GT(slow.size(), 60u);
            } else {
                EXPECT_EQ(dug, slow) << "at " << speed << " px/s";
            }
        }
    }
}

TEST_F(BrushTest, ANewTouchStartsANewStroke) {
    MakeLevel();
    PointAt(10, 10);
    Frame();
    PointAt(10, 10, false);
    Frame();
    PointAt(40, 10);  // lifted and put down elsewhere: nothing in between
    Frame();
    Frames(60);
    for (int x = 14; x <= 36; ++x) EXPECT_FALSE(Cell(x, 10)->Drowed) << x;
    // The finger leaves the ground and comes back: the stroke does not jump the gap.
    PointAt(40, 30);
    Frame();
    scene->FindByName("ground")->Layer = Layers::Default;
    PointAt(30, 30);
    Frame();
    scene->FindByName("ground")->Layer = Layers::NameToLayer("Ground");
    PointAt(20, 30);
    Frame();
    Frames(60);
    for (int x = 24; x <= 36; ++x) EXPECT_FALSE(Cell(x, 30)->Drowed) << x;
    EXPECT_TRUE(Cell(20, 30)->Drowed && Cell(40, 30)->Drowed);
    // Held on, it joins: a jump of 20 cells in one frame digs the whole line.
    PointAt(20, 40);
    Frame();
    PointAt(40, 40);
    Frame();
    for (int x = 20; x <= 40; ++x) EXPECT_TRUE(Cell(x, 40)->Drowed && Cell(x, 39)->Drowed && Cell(x, 41)->Drowed) << x;
    EXPECT_FALSE(Cell(30, 38)->Drowed);
}

// A budget counts the cells of sand the brush digs: a disc that would overrun it
// digs in visiting order until it is spent, and then nothing more is dug. A
// blocked cell and a cell dug already cost nothing.
TEST_F(BrushTest, ASpentDigBudgetSwitchesTheBrushOff) {
    MakeLevel();
    brush->DigBudget = 7;
    Cell(9, 19)->Blocked = true;  // the first cell the disc visits
    Cell(9, 20)->Drow();          // the second, dug already
    brush->Drow(10, 20, 2);
    // Visiting order (9, 19), (9, 20), (9, 21), (10, 19) ... (11, 21): the 7 after the two free ones.
    EXPECT_EQ(brush->DigBudget, 0);
    for (GridPoint p : Square(9, 11, 19, 21)) {
        const bool free = p == GridPoint{9, 19} || p == GridPoint{9, 20};
        EXPECT_EQ(Cell(p.x, p.y)->Drowed, !(p == GridPoint{9, 19})) << p.x << "," << p.y << (free ? " (free)" : "");
    }
    brush->Drow(30, 30, 2);
    for (GridPoint p : Square(29, 31, 29, 31)) EXPECT_FALSE(Cell(p.x, p.y)->Drowed) << "spent: nothing is dug";

    brush->DigBudget = 4;
    brush->Drow(30, 30, 2);
    int dug = 0;
    for (GridPoint p : Square(29, 31, 29, 31)) dug += Cell(p.x, p.y)->Drowed;
    EXPECT_EQ(dug, 4) << "overrunning the budget digs only what is left";
    EXPECT_TRUE(Cell(29, 29)->Drowed && Cell(29, 30)->Drowed && Cell(29, 31)->Drowed && Cell(30, 29)->Drowed);
    EXPECT_EQ(brush->DigBudget, 0);

    brush->DigBudget = -1;  // no budget: as before
    brush->Drow(40, 40, 2);
    for (GridPoint p : Square(39, 41, 39, 41)) EXPECT_TRUE(Cell(p.x, p.y)->Drowed);
    EXPECT_EQ(brush->DigBudget, -1);
}
