// The smooth view of the trenches: it covers the board without a hole, shows
// every dug cell as trench and every other cell as ground (rock cells beside a
// trench included), rebuilds only the chunks a dig reaches, and washes the
// cells it is told to. Dug ground here is as the brush digs it (3 x 3 discs and
// what grows from them): a dug line one cell wide would be smoothed away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/GroundSurface.h"
#include "tests/board/TrenchProbe.h"

using namespace engine;
using namespace trenchtest;

namespace {

class TrenchViewTest : public TrenchFixture {
protected:
    bool HasDugNeighbour(int x, int y) const {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if ((dx || dy) && board->IsDrowed({x + dx, y + dy})) return true;
        return false;
    }
};

struct Pattern {
    const char* name;
    std::vector<GridPoint> dug;    // single cells dug
    std::vector<GridPoint> discs;  // 3 x 3 discs dug
    std::vector<GridPoint> rocks;  // blocked before digging
};

TEST_F(TrenchViewTest, CoversExactlyTheDugCellsWithoutAHoleOrASpillPastARock) {
    const std::vector<Pattern> patterns = {
        {"one disc", {}, {{7, 8}}, {}},
        {"a disc by the border's rocks", {}, {{2, 2}}, {}},
        {"a diagonal stroke", {}, {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}, {}},
        {"a pit with a corner cut", {{12, 12}, {12, 13}}, {{10, 10}, {10, 12}, {12, 10}}, {}},
        {"a rock inside a disc", {}, {{10, 10}}, {{10, 10}}},
        {"a rock with a trench on three sides", {}, {{9, 9}, {10, 9}, {11, 9}, {9, 10}, {11, 10}}, {{10, 10}}},
        {"a stroke along a wall of rocks",
         {},
         {{4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}},
         {{3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}, {9, 8}, {10, 8}}},
        {"two strokes crossing",
         {},
         {{4, 10}, {6, 10}, {8, 10}, {10, 10}, {12, 10}, {8, 6}, {8, 8}, {8, 12}, {8, 14}},
         {}},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        scene = std::make_unique<Scene>();
        MakeView(20);
        for (GridPoint r : p.rocks) board->SetBlocked(board->GetNormalIndex(r.x, r.y), true);
        for (GridPoint c : p.dug) board->SetDrowedAt(c.x, c.y);
        for (GridPoint d : p.discs) Disc(d.x, d.y);
        Settle();
        Surfaces s = Read(*view);
        ASSERT_FALSE(s.Trench.empty());
        const float top = TrenchShape::Top;
        int misses = 0;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y) {
                const MeshCreator* cell = Cell(x, y);
                // A cell's centre shows what the cell is: trench below the ground
                // for a dug one (even a lone one, if only just), ground for the rest.
                float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                Cover g = CoverAt(s.Ground, cx, cy), t = CoverAt(s.Trench, cx, cy);
                if (cell->Drowed) {
                    EXPECT_TRUE(g.Heights.empty()) << "dug cell " << x << ", " << y << " shows ground";
                    ASSERT_FALSE(t.Heights.empty()) << x << ", " << y;
                    EXPECT_LT(*std::max_element(t.Heights.begin(), t.Heights.end()), top) << x << ", " << y;
                } else {
                    EXPECT_TRUE(t.Heights.empty()) << "undug cell " << x << ", " << y << " shows trench";
                    ASSERT_FALSE(g.Heights.empty()) << x << ", " << y;
                }
                // Points off the cell lines (where joined pieces overlap by a hair).
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) {
                        float px = float(x) + 0.125f + 0.25f * float(i), py = float(y) + 0.125f + 0.25f * float(j);
                        Cover g = CoverAt(s.Ground, px, py), t = CoverAt(s.Trench, px, py);
                        bool centre = (i == 1 || i == 2) && (j == 1 || j == 2);
                        EXPECT_TRUE(g.AllFaceUp && t.AllFaceUp);
                        if (g.Heights.empty() && t.Heights.empty()) {
                            ADD_FAILURE() << "hole at " << px << ", " << py;
                            if (++misses > 5) return;
                        }
                        // Ground and trench meet on the rim and nowhere else overlap.
                        if (!g.Heights.empty() && !t.Heights.empty()) {
                            EXPECT_NEAR(t.Heights.front(), top, 1e-3f) << px << ", " << py;
                        }
                        bool farFromDug = !cell->Drowed && !HasDugNeighbour(x, y);
                        bool rockCore = cell->Blocked && !cell->Drowed && centre;
                        if (farFromDug || rockCore) {
                            EXPECT_TRUE(t.Heights.empty())
                                << "trench over undug cell " << x << ", " << y << " at " << px << ", " << py;
                            ASSERT_FALSE(g.Heights.empty());
                            EXPECT_FLOAT_EQ(g.Heights.front(), top);
                        }
                    }
            }
    }
}

TEST_F(TrenchViewTest, ADigRebuildsOnlyTheChunksItReachesAndMatchesAFullRebuild) {
    MakeView(64, 8);
    Stroke({10, 40}, {30, 40});
    Settle();
    struct Case {
        GridPoint at;
        long chunks;  // within TrenchShape::Reach of the disc's cells
    };
    for (Case c : {Case{{24, 24}, 1}, Case{{17, 42}, 2}, Case{{16, 16}, 4}}) {
        SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        long before = view->Rebuilt();
        Disc(c.at.x, c.at.y);
        Settle();
        EXPECT_EQ(view->Rebuilt() - before, c.chunks);
    }
    auto vertices = [&] {
        std::vector<Vec3> all;
        for (const TrenchView::Chunk& c : view->Chunks())
            for (const MeshFilter* f : {c.GroundMesh.Get(), c.TrenchMesh.Get()})
                if (f && f->SharedMesh())
                    all.insert(all.end(), f->SharedMesh()->Vertices().begin(), f->SharedMesh()->Vertices().end());
        return all;
    };
    std::vector<Vec3> incremental = vertices();
    view->Recalculate();
    EXPECT_EQ(vertices(), incremental);
    long before = view->Rebuilt();
    Frames(5);
    EXPECT_EQ(view->Rebuilt(), before) << "nothing dug, nothing rebuilt";
}

TEST_F(TrenchViewTest, WashedCellsAreLighterAndTheRestKeepsItsShade) {
    MakeView(32);
    // Two pits of 5 x 5 cells, plain floor in the middle.
    for (GridPoint at : {GridPoint{8, 8}, GridPoint{20, 20}})
        for (int dx : {-1, 1})
            for (int dy : {-1, 1}) Disc(at.x + dx, at.y + dy);
    Settle();
    std::vector<uint8_t> washed(32 * 32, 0);
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) washed[size_t((20 + dx) * 32 + 20 + dy)] = 1;
    view->SetWash(washed, {0.2f, 0.2f, 1, 0.5f});
    Frame();
    auto floorColour = [&](float x, float y) {
        for (const TrenchView::Chunk& c : view->Chunks()) {
            const MeshFilter* f = c.TrenchMesh.Get();
            if (!f || !f->SharedMesh()) continue;
            const auto& v = f->SharedMesh()->Vertices();
            for (size_t i = 0; i < v.size(); ++i)
                if (std::fabs(v[i].x - x) < 0.3f && std::fabs(v[i].y - y) < 0.3f && v[i].z == 0)
                    return f->SharedMesh()->Colors()[i];
        }
        return Color::Clear();
    };
    Color plain = floorColour(8, 8), washedFloor = floorColour(20, 20);
    ASSERT_GT(plain.a, 0);
    ASSERT_GT(washedFloor.a, 0);
    EXPECT_NEAR(plain.r, 1, 2e-3f);
    // The parts here are drawn white: half of the wash's colour over it.
    EXPECT_NEAR(washedFloor.r, 0.6f, 2e-3f);
    EXPECT_NEAR(washedFloor.b, 1, 2e-3f);
    view->SetWash({}, {0.2f, 0.2f, 1, 0.5f});
    Frame();
    EXPECT_NEAR(floorColour(20, 20).r, 1, 2e-3f) << "joined again: the wash goes";
}

}  // namespace
