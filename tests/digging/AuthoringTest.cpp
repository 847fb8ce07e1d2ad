/*
 * Checks the authoring brush by setting its mode, painting, and reading the dug and blocked flags
 * back from the board's cells. Paint enters at three depths: SetDrowedAtTable for one cell, Drow
 * for a disc, and a held pointer for a stroke. MakeLevel must run before the pointer helpers,
 * which project through its camera. Dug() and Blocked() walk the board's cells in flat order, so
 * expected lists must be in that order too.
 */
#include <gtest/gtest.h>

#include "digging/CreatorUtilityMesh.h"
#include "digging/DigParticleController.h"
#include "digging/ParticleDestroy.h"
#include "engine/core/Time.h"
#include "tests/digging/DiggingFixture.h"

using namespace engine;
using Mode = CreatorUtilityMesh::CurentDrowedType;

namespace {
class AuthoringTest : public DiggingFixture {
protected:
    CreatorUtilityMesh* MakeLevel() {
        MakeBoard(64);
        MakeRenderTransform();
        MakeGround();
        MakeCamera();
        brush = Spawn<CreatorUtilityMesh>("authoring");
        brush->TestNode = board;
        brush->RenderTransform = renderTransform;
        return brush;
    }
    CreatorUtilityMesh* brush = nullptr;
};
}  // namespace

TEST_F(AuthoringTest, EachModeOnOneCell) {
    MakeLevel();
    // The brush registers in the base class's Instance; the derived class has one of its own,
    // which stays empty.
    EXPECT_EQ(DrowPatchController::Instance.Get(), brush);
    EXPECT_FALSE(CreatorUtilityMesh::Instance);
    struct Case {
        Mode M;
        bool DugBefore, BlockedBefore, DugAfter, BlockedAfter;
    } cases[] = {
        {Mode::Drow, false, false, true, false},
        {Mode::Drow, false, true, false, true},  // blocked: the board keeps it solid
        {Mode::Block, true, false, true, true},  // blocking does not fill in
        {Mode::Block, false, false, false, true},
        {Mode::Erase, true, true, false, true},
        {Mode::Erase, true, false, false, false},
        {Mode::EraseBlock, true, true, true, false},
        {Mode::EraseBlock, false, true, false, false},
        {Mode::EraseFull, true, true, false, false},
        {Mode::EraseFull, false, true, false, false},
        {Mode(7), true, true, true, true},  // an unknown mode does nothing
    };
    int y = 2;
    for (auto& c : cases) {
        y += 3;
        // Dig first, then block: a blocked cell refuses the dig, so the other order would spoil
        // the cases that start both dug and blocked. Each case has a fresh cell, y = 5, 8, up to
        // 35.
        if (c.DugBefore) board->SetDrowed(10, y);
        Cell(10, y)->Blocked = c.BlockedBefore;
        brush->curentDrow = c.M;
        brush->SetDrowedAtTable(10, y);
        EXPECT_EQ(Cell(10, y)->Drowed, c.DugAfter) << int(c.M) << " at y " << y;
        EXPECT_EQ(Cell(10, y)->Blocked, c.BlockedAfter) << int(c.M) << " at y " << y;
    }
}

TEST_F(AuthoringTest, FlagModesChangeNoGeometry) {
    MakeLevel();
    board->SetDrowed(20, 20);
    Frames(3);
    auto before = Cell(20, 20)->node->vertices;
    auto queued = board->CheckNeigbornQuene().size();
    for (Mode m : {Mode::Block, Mode::EraseBlock}) {
        brush->curentDrow = m;
        brush->SetDrowedAtTable(20, 20);
        EXPECT_EQ(Cell(20, 20)->node->vertices, before);
        EXPECT_EQ(board->CheckNeigbornQuene().size(), queued);
    }
}

TEST_F(AuthoringTest, NonDigModesWrapThroughTheFlatIndex) {
    MakeLevel();
    brush->curentDrow = Mode::Block;
    brush->Drow(5, 0, 2);   // y = -1 reaches the previous column's last cell
    brush->Drow(5, 63, 2);  // y = 64 reaches the next column's first cell
    brush->Drow(0, 0, 2);   // flat indices below 0 are dropped
    auto blocked = Blocked();
    // Radius 2 gives a 3 x 3 disc, and the flat index is x * 64 + y. So (4, -1) gives 255, which
    // is (3, 63), and (6, 64) gives 448, which is (7, 0). In the corner stroke (1, -1) gives 63,
    // which is (0, 63), while (0, -1) gives -1 and is dropped.
    std::vector<GridPoint> expected = {{0, 0}, {0, 1},  {0, 63}, {1, 0},  {1, 1}, {3, 63}, {4, 0},
                                       {4, 1}, {4, 62}, {4, 63}, {5, 0},  {5, 1}, {5, 62}, {5, 63},
                                       {6, 0}, {6, 1},  {6, 62}, {6, 63}, {7, 0}};
    EXPECT_EQ(blocked, expected);
    // Digging drops the same coordinates instead.
    brush->curentDrow = Mode::Drow;
    // Cells left blocked would refuse the dig below.
    for (auto& c : board->Meshes) c->Blocked = false;
    brush->Drow(5, 0, 2);
    EXPECT_EQ(Dug(), Square(4, 6, 0, 1));
}

TEST_F(AuthoringTest, PaintsInAllFiveModesWithThePointer) {
    MakeLevel();
    auto* spawner = Spawn<DigParticleController>("spawner");
    GameObject* effect = scene->CreateTemplate("effect");
    effect->AddComponent<ParticleDestroy>();
    spawner->refParticles = effect;
    brush->DigParticles = effect;
    // The spawner drops requests until its delay has passed since the start, counted in real time.
    Time::SetRealTime(5);
    // One tap per mode: each is a stroke of its own.
    auto paint = [&](Mode m, float x, float z) {
        brush->curentDrow = m;
        PointAt(x, z);
        Frame();
        // The frame with the pointer up ends the stroke; without it the next press would be joined
        // to this point by a line.
        PointAt(x, z, false);
        Frame();
    };
    paint(Mode::Drow, 30, 30);
    EXPECT_EQ(Dug(), Square(29, 31, 29, 31));
    EXPECT_EQ(scene->FindObjectsOfType<ParticleDestroy>().size(), 1u) << "Drow mode asks for particles";
    paint(Mode::Block, 30, 31);
    EXPECT_EQ(Blocked(), Square(29, 31, 30, 32));
    // Erase covers z 28 to 30, leaving dug row 31 and the blocks. EraseBlock then covers 31 to 33,
    // leaving blocked row 30, and EraseFull covers 30 to 32, which takes both leftovers.
    paint(Mode::Erase, 30, 29);
    EXPECT_EQ(Dug(), Square(29, 31, 31, 31));
    paint(Mode::EraseBlock, 30, 32);
    EXPECT_EQ(Blocked(), Square(29, 31, 30, 30));
    paint(Mode::EraseFull, 30, 31);
    EXPECT_TRUE(Blocked().empty());
    EXPECT_TRUE(Dug().empty());
    EXPECT_EQ(scene->FindObjectsOfType<ParticleDestroy>().size(), 1u) << "only Drow mode asks for particles";
}

TEST_F(AuthoringTest, OverlayShowsEveryBlockedCell) {
    MakeBoard(64, true);
    MakeRenderTransform({1, 9, 2}, {2, 3, 4});
    brush = Spawn<CreatorUtilityMesh>("authoring");
    brush->TestNode = board;
    brush->RenderTransform = renderTransform;
    Overlay overlay;
    brush->DrawOverlay(overlay);
    EXPECT_TRUE(overlay.Commands().empty()) << "ShowBlocked is off";
    brush->ShowBlocked = true;
    Cell(10, 10)->Blocked = true;
    brush->DrawOverlay(overlay);
    // The blocked border ring is 64 * 64 - 62 * 62 = 252 cells, plus the one blocked above.
    ASSERT_EQ(overlay.Commands().size(), 252u + 1u);
    for (auto& c : overlay.Commands()) {
        EXPECT_EQ(c.Kind, Overlay::Shape::Sphere);
        EXPECT_EQ(c.Tint, Color::Red());
        EXPECT_FLOAT_EQ(c.B.x, 0.5f);
    }
    // Cell (0, 0) first; z steps by the y scale, half a cell on every axis.
    EXPECT_EQ(overlay.Commands()[0].A, (Vec3{1 + 1, 1.5f, 2 + 2}));
    // Cell (0, 1): z is origin 2, one step of 3 and half the z scale 4, so 7. The height 1.5 is
    // half the y scale; the origin's y of 9 is left out.
    EXPECT_EQ(overlay.Commands()[1].A, (Vec3{1 + 1, 1.5f, 2 + 3 + 2}));
}

// The authoring brush paints strokes as the dig brush digs them: a quick drag
// blocks a closed band, not a row of dots.
TEST_F(AuthoringTest, AFastDragPaintsAClosedBand) {
    MakeLevel();
    brush->curentDrow = Mode::Block;
    // The disc reaches one cell past the path on each side, hence x 5 to 59 and y 19 to 21.
    Swipe({{6.f, 20.f}, {58.f, 20.f}}, 4000);
    EXPECT_EQ(Blocked(), Square(5, 59, 19, 21));
}
