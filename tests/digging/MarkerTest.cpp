/*
 * Checks that an obstacle marker blocks one board cell a fixed stretch of game time after it
 * starts. The tests build a board with a brush on it, drop markers at world positions, step frames
 * and read the cells back. A marker reaches the board through the brush, so the brush has to exist
 * when the delay runs out.
 */
#include <gtest/gtest.h>

#include "digging/AddBlockingGameObject.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Time.h"
#include "tests/digging/DiggingFixture.h"

using namespace engine;

namespace {
class MarkerTest : public DiggingFixture {
protected:
    // AddOnStart is static and outlives a test, so it is put back even when a test stops early.
    ~MarkerTest() override { AddBlockingGameObject::AddOnStart = true; }
    void MakeBrush() {
        MakeBoard(64);
        auto* brush = Spawn<DrowPatchController>("brush");
        brush->TestNode = board;
        brush->RenderTransform = MakeRenderTransform();
    }
    AddBlockingGameObject* Marker(Vec3 at) {
        auto* o = Make("rock");
        o->transform()->SetPosition(at);
        return o->AddComponent<AddBlockingGameObject>();
    }
};
}  // namespace

TEST_F(MarkerTest, BlocksTheCellUnderItsOrigin1point2SecondsAfterStart) {
    MakeBrush();
    struct Case {
        Vec3 At;
        GridPoint Blocks;
    } cases[] = {
        {{12.4f, 3, 7.6f}, {12, 8}},
        {{20.5f, 0, 21.5f}, {20, 22}},  // halves to the even cell
        {{-3, 0, -3}, {0, 0}},          // before the origin: clamps to 0
        {{5, 0, 64.2f}, {6, 0}},        // y 64 is flat index 5 * 64 + 64: the next column
    };
    for (auto& c : cases) Marker(c.At);
    board->SetDrowed(12, 8);  // a dug cell stays dug when blocked
    Frame();                  // the markers start
    // 1.15 s stops just short of the delay and the next 0.1 s passes it, so the two checks bracket
    // the moment of blocking.
    RunFor(1.15f);
    EXPECT_TRUE(Blocked().empty());
    RunFor(0.1f);
    std::vector<GridPoint> expected;
    for (auto& c : cases) expected.push_back(c.Blocks);
    // The comparison depends on order, so the expected cells are sorted by flat index: 0, 384,
    // 776, 1302.
    std::sort(expected.begin(), expected.end(),
              [](GridPoint a, GridPoint b) { return a.x * 64 + a.y < b.x * 64 + b.y; });
    EXPECT_EQ(Blocked(), expected);
    EXPECT_TRUE(Cell(12, 8)->Drowed);
}

TEST_F(MarkerTest, GameTimeNoBrushAndAddOnStart) {
    MakeBrush();
    Marker({30, 0, 30});
    Time::SetTimeScale(0);
    RunFor(2);  // stopped game time holds the marking back
    EXPECT_TRUE(Blocked().empty());
    Time::SetTimeScale(1);
    RunFor(1.3f);
    EXPECT_TRUE(Cell(30, 30)->Blocked);

    AddBlockingGameObject::AddOnStart = false;
    Marker({31, 0, 31});
    RunFor(2);
    EXPECT_FALSE(Cell(31, 31)->Blocked);
    AddBlockingGameObject::AddOnStart = true;

    Destroy(DrowPatchController::Instance->gameObject());
    auto* m = Marker({32, 0, 32});
    RunFor(2);
    m->SetBlocked();
    EXPECT_FALSE(Cell(32, 32)->Blocked) << "no brush: nothing to ask for the cell";
}
