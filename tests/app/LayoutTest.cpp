// The report's layout against the running game: its corners, seen through
// the camera, land on the board's corners at the ground's top; its crowds'
// screen points land in their cells; its cells are the board's.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Game.h"
#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"
#include "engine/physics/SceneCamera.h"
#include "tests/engine/platform/TempDir.h"
#include "tools/LevelLayout.h"

using namespace burrow;
using engine::Vec2;
using engine::Vec3;

namespace {

// Solves Origin.y + t * Direction.y = y for t and walks the ray that far: from height 10 with
// Direction.y -0.5, the plane at 0 is met at t = 20. The ray must not run level with the plane, or
// the division is by zero; a negative t is not rejected.
Vec3 onPlane(const engine::Ray& r, float y) {
    float t = (y - r.Origin.y) / r.Direction.y;
    return r.Origin + r.Direction * t;
}

TEST(LayoutTest, CornersCrowdsAndCellsAgreeWithTheGame) {
    for (int level : {0, 4})
        for (auto [w, h] : {std::pair{720, 1280}, std::pair{1080, 2340}}) {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(w) + "x" + std::to_string(h));
            // Declared before the game, so it is destroyed after it and outlives the run that uses
            // its folder.
            TempDir dir;
            Options o;
            o.Headless = true;
            o.Effects = false;
            o.Level = level;
            o.Width = w, o.Height = h;
            o.DataDir = dir.Path.string();
            auto game = HeadlessGame::Start(o);
            ASSERT_TRUE(game.Ok());
            // The layout and the live objects are both read after this one step with no further
            // step between them, so they describe the same frame.
            ASSERT_TRUE(game.Value()->Step());
            LevelLayout l;
            ASSERT_TRUE(MeasureLayout(float(w), float(h), l));
            auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
            auto* brush = DrowPatchController::Instance.Get();
            auto* cam = engine::SceneCamera::Main();
            ASSERT_TRUE(board && brush && cam);
            const int n = board->AmountOnRow;
            ASSERT_EQ(l.Size, n);

            // A ray through each corner's pixel meets the ground's top at the board's corner.
            const Vec2 local[4] = {{0, 0}, {float(n), 0}, {float(n), float(n)}, {0, float(n)}};
            float top = board->transform()->Position().y + 0.66f;  // walls of Down = 6 at 0.11 a unit
            for (int i = 0; i < 4; ++i) {
                Vec2 px = l.BoardCorners[size_t(i)];
                EXPECT_TRUE(px.x >= 0 && px.x <= float(w) && px.y >= 0 && px.y <= float(h)) << "corner " << i;
                Vec3 hit = onPlane(cam->ScreenPointToRay(px, float(w), float(h)), top);
                // In the board's own space a cell is one unit wide, so the 0.05 tolerance below is
                // a twentieth of a cell. The board lies in x and z, which is why local[i].y is
                // compared with at.z.
                Vec3 at = board->transform()->InverseTransformPoint(hit);
                EXPECT_NEAR(at.x, local[i].x, 0.05) << "corner " << i;
                EXPECT_NEAR(at.z, local[i].y, 0.05) << "corner " << i;
            }
            // Cell (0,0) is at the bottom-left: the first two corners are the lower ones.
            EXPECT_LT(l.BoardCorners[0].y, l.BoardCorners[3].y);
            EXPECT_LT(l.BoardCorners[0].x, l.BoardCorners[1].x);

            ASSERT_GE(l.Crowds.size(), 2u);
            EXPECT_EQ(l.Crowds[0].Kind, "player");
            auto* base = BaseCellController::Instance.Get();
            ASSERT_TRUE(base);
            // Crowd 0 is the player's and crowd i is AnotherCells[i - 1], so the order must match
            // too; equal sizes keep that index in range in the loop below.
            ASSERT_EQ(l.Crowds.size(), base->AnotherCells.size() + 1);
            for (size_t i = 0; i < l.Crowds.size(); ++i) {
                const LayoutCrowd& c = l.Crowds[i];
                CharacterCell* cell = i == 0 ? base->BaseCell.Get() : base->AnotherCells[i - 1].Get();
                Vec3 point = cell->PointPosition();
                // The plane is at the crowd's own height, not the ground's top: a slanted ray
                // meets another height at a different x and z.
                Vec3 hit = onPlane(cam->ScreenPointToRay(c.Screen, float(w), float(h)), point.y);
                EXPECT_NEAR(hit.x, point.x, 0.05) << c.Kind;
                EXPECT_NEAR(hit.z, point.z, 0.05) << c.Kind;
                engine::GridPoint p = brush->CalculatePoint(point);
                EXPECT_EQ(p.x, c.Cell.x) << c.Kind;
                EXPECT_EQ(p.y, c.Cell.y) << c.Kind;
                EXPECT_EQ(l.At(c.Cell.x, c.Cell.y), 'o') << c.Kind << " stands in its dug pit";
            }

            int dug = 0, blocked = 0, rows = 0;
            for (auto& row : l.Cells) {
                ASSERT_EQ(row.size(), size_t(n));
                ++rows;
            }
            ASSERT_EQ(rows, n);
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y) {
                    MeshCreator* cell = board->Meshes[size_t(board->GetNormalIndex(x, y))].Get();
                    ASSERT_TRUE(cell);
                    // Dug must agree both ways, while blocked is checked one way only, since the
                    // layout may block a cell that the board does not yet.
                    EXPECT_EQ(l.Dug(x, y), cell->Drowed) << x << "," << y;
                    // The obstacle markers' cells are blocked before the markers get to it.
                    if (cell->Blocked) {
                        EXPECT_TRUE(l.Blocked(x, y)) << x << "," << y;
                    }
                    dug += l.Dug(x, y);
                    blocked += l.Blocked(x, y);
                }
            EXPECT_GT(dug, 0);
            // Four sides of n cells share four corners: a board 10 cells wide has 36 in its ring.
            // Obstacles inside it can only add to the count, hence at least.
            EXPECT_GE(blocked, 4 * n - 4) << "the border ring";
        }
}

}  // namespace
