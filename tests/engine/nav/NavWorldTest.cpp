/*
 * Exercises NavWorld end to end: tests dig and erase cells on a TestBoard, BoardSources hands the
 * resulting meshes to the world, a rebuild turns them into navigation tiles, and the tests then
 * query paths, areas, triangles and logs. A change to a board or a source only shows in the
 * surface after the next rebuild, so each test syncs or updates first, rebuilds next and checks
 * last. Much of the coverage is differential: two worlds get the same edits but take different
 * routes (full or incremental, flat pass or voxels, compared or sorted inputs) and must end up
 * with the same tiles. The randomised test adds a third world, built fresh at each step, as the
 * reference.
 */
#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>

using namespace engine;
using navtest::BoardSources;
using navtest::TestBoard;

namespace {

// Two scales the game uses: the default board (64 cells over 10 units) and unit cells.
struct Scale {
    const char* Name;
    float Cell;
};
const Scale Scales[] = {{"board", 0.15625f}, {"unit", 1.f}};

// A 32 × 32 board with two 5 × 5 pits, 14 cells apart along x.
struct Pits {
    // The wall height scales with the cell, 0.4 at 0.15625 and 2.56 at 1, so both scales have pits
    // of the same proportions. The constructor ends with a sync, so a test starts with both pits
    // already built.
    explicit Pits(float cell)
        : board(32, 4, cell, 0.4f * cell / 0.15625f),
          world(NavBuildSettings::ForBoardCell(cell)),
          sources(world, board) {
        // Both ends of a rectangle are included: columns 3 to 7 and rows 13 to 17 make the 5 × 5
        // cells.
        board.DigRect(3, 13, 7, 17);
        board.DigRect(22, 13, 26, 17);
        Sync();
    }
    // Hands the board's current meshes to the world before rebuilding. In the other order the
    // rebuild would still work from the meshes of the previous sync.
    NavRebuildStats Sync(NavRebuildMode mode = NavRebuildMode::Incremental) {
        sources.Sync();
        return world.Rebuild(mode);
    }
    // Columns 8 to 21 are exactly the undug ones between the pits, which end at column 7 and start
    // again at 22. Rows 14 to 16 are the middle three of the pits' five, which leaves width for
    // the agent once its radius is taken off both sides.
    void DigChannel() { board.DigRect(8, 14, 21, 16); }
    Vec3 A() const { return board.CellCenter(5, 15); }
    Vec3 B() const { return board.CellCenter(24, 15); }

    // The order of these three members matters: they are initialised as declared, and sources is
    // given both world and board, so it has to come last. It is also destroyed first.
    TestBoard board;
    NavWorld world;
    BoardSources sources;
};

class NavPits : public ::testing::TestWithParam<Scale> {};

TEST_P(NavPits, PathAcrossFreshChannelAndPartialWithoutIt) {
    Pits level(GetParam().Cell);
    NavPath path;

    // CalculatePath returns true for a partial path as well, so the return value alone doesn't say
    // the target was reached; the status does.
    ASSERT_TRUE(level.world.CalculatePath(level.A(), level.B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Partial);
    ASSERT_FALSE(path.Corners.empty());
    // Holds at both scales: the first pit ends at x = 8 cells and B is at 24.5, so at least 16.5
    // cells remain, which is about 2.58 units on the small board and 16.5 on the unit one.
    EXPECT_GE(Vec3::Distance(path.Corners.back(), level.B()), 1.0f) << "the partial path ends in the first pit";
    EXPECT_LT(path.Corners.back().x, 8 * level.board.CellWorld) << "never beyond the first pit's wall";

    level.DigChannel();
    NavRebuildStats stats = level.Sync();
    // Guards the checks below: if the sync had marked no tile, the second path would run on the
    // old surface.
    EXPECT_GT(stats.TilesBuilt, 0);

    ASSERT_TRUE(level.world.CalculatePath(level.A(), level.B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    ASSERT_FALSE(path.Corners.empty());
    EXPECT_LT(Vec3::Distance(path.Corners.back(), level.B()), 1.0f);
    // Polygon heights are whole voxels, so the corners may float a voxel or two above the floor.
    const float tolerance = 2.5f * level.world.Settings().CellHeight;
    EXPECT_LT(Vec3::Distance(path.Corners.back(), level.B()), tolerance);
    EXPECT_LT(Vec3::Distance(path.Corners.front(), level.A()), tolerance);
}

TEST_P(NavPits, OnlyDugFloorsAreWalkable) {
    Pits level(GetParam().Cell);
    const float c = level.board.CellWorld;
    const float r = level.world.Settings().AgentRadius, cs = level.world.Settings().CellSize;
    // Two pits of 5 × 5 cells, each kept off its walls by the agent radius, plus
    // up to two voxels that the wall and the rounding take.
    auto pits = [&](float margin) { return 2 * (5 * c - 2 * margin) * (5 * c - 2 * margin); };
    // The radius alone gives the largest area possible, and two more voxels per side the smallest
    // one accepted. For example, with c = 1 and a margin of 0.5 each pit keeps 4 × 4, so the two
    // give 32.
    EXPECT_LE(level.world.WalkableArea(), pits(r));
    EXPECT_GE(level.world.WalkableArea(), pits(r + 2 * cs));

    // Every walkable point lies on a dug cell, inside its walls.
    std::vector<Vec3> tris = level.world.WalkableTriangles();
    ASSERT_FALSE(tris.empty());
    for (const Vec3& v : tris) {
        EXPECT_NEAR(v.y, 0.f, level.world.Settings().CellHeight * 2);
        // Turns a world position back into a cell: board x runs along world x and board y along
        // world z. With c = 0.15625, v.x = 0.6 gives 3.84 and so column 3, the first of the left
        // pit.
        int x = int(std::floor(v.x / c)), y = int(std::floor(v.z / c));
        bool onPit = (x >= 3 && x <= 7) || (x >= 22 && x <= 26);
        EXPECT_TRUE(onPit && y >= 13 && y <= 17) << v.x << " " << v.z;
    }
    // Nothing walkable is reported off the surface.
    Vec3 p;
    // Cell (15, 4) is undug, between the pits' columns and nine rows short of their first one. The
    // query has to fail here rather than snap to a pit far outside its search box.
    EXPECT_FALSE(level.world.FindNearestPoint(level.board.CellCenter(15, 4), level.world.QueryHalfExtents(), p));
}

TEST_P(NavPits, FlatTilesMatchRecastVoxelisation) {
    Pits fast(GetParam().Cell);
    // Starts from the settings of the other world so that the two differ in FastFlatTiles and
    // nothing else; any difference in area then comes from that switch.
    NavBuildSettings s = fast.world.Settings();
    s.FastFlatTiles = false;
    Pits voxel(GetParam().Cell);
    // Accepted settings drop the tiles already built, so this world has no surface until the full
    // sync below.
    ASSERT_TRUE(voxel.world.SetSettings(s));
    fast.DigChannel();
    voxel.DigChannel();
    fast.Sync();
    voxel.Sync(NavRebuildMode::Full);
    const float a = fast.world.WalkableArea(), b = voxel.world.WalkableArea();
    // The bound is relative, 4 percent of the voxelised area, so one figure serves both scales.
    // The two passes may round an edge differently, which is why the areas aren't compared for
    // equality.
    EXPECT_NEAR(a, b, 0.04f * b) << "the 2-D pass finds the voxels Recast does, to a voxel's rounding";
    for (Pits* level : {&fast, &voxel}) {
        NavPath path;
        ASSERT_TRUE(level->world.CalculatePath(level->A(), level->B(), path));
        EXPECT_EQ(path.Status, NavPathStatus::Complete);
    }
}

// The scale's name becomes the end of the test's name, as in
// Scales/NavPits.OnlyDugFloorsAreWalkable/unit. GoogleTest accepts only letters, digits and
// underscores there, and names must be unique, which binds new entries in Scales.
INSTANTIATE_TEST_SUITE_P(Scales, NavPits, ::testing::ValuesIn(Scales),
                         [](const auto& info) { return std::string(info.param.Name); });

// Full and incremental rebuilds must give the same walkable surface after every
// step of a sequence of digs and erases, and incremental must do less work.
TEST(NavRebuild, FullAndIncrementalAgreeThroughDigsAndErases) {
    const float cell = 0.15625f;
    TestBoard fullBoard(40, 4, cell, 0.4f), incBoard(40, 4, cell, 0.4f);
    NavWorld full, inc;
    BoardSources fullSources(full, fullBoard), incSources(inc, incBoard);
    const float tileCells = full.Settings().TileWorldSize() / cell;  // 6.144 cells per tile
    // Truncation picks the cell that the tile boundary runs through: 6.144 gives cell 6, which
    // spans 6 to 7, and for the second boundary 12.288 gives cell 12. The steps below place their
    // digs relative to these two.
    const int edge = int(tileCells);                                 // cell holding a tile edge
    const int edge2 = int(2 * tileCells);

    struct Step {
        const char* Name;
        std::function<void(TestBoard&)> Change;
        // A bound of 0 is stricter than the others: the loop then also requires that no tile was
        // even examined.
        int MaxTilesBuilt;     // incremental bound; -1: no bound
        int MinTilesKept = 0;  // tiles whose floor must come out as before
    };
    // The steps build on each other, since both boards keep their state through the loop. "re-dig
    // a dug cell" relies on "one cell" before it, and the last two steps rely on the floor laid at
    // edge + 1, so reordering them changes what they test.
    const Step steps[] = {
        {"first pit", [](TestBoard& b) { b.DigRect(2, 2, 6, 6); }, -1},
        {"one cell", [](TestBoard& b) { b.Dig(20, 20); }, 4},
        {"across a tile edge", [&](TestBoard& b) { b.DigRect(edge - 1, 3, edge + 1, 5); }, 4},
        {"corner shared by four tiles", [&](TestBoard& b) { b.DigRect(edge2 - 1, edge2 - 1, edge2, edge2); }, 4},
        {"re-dig a dug cell", [](TestBoard& b) { b.Dig(20, 20); }, 0},
        {"nothing at all", [](TestBoard&) {}, 0},
        {"join two areas", [&](TestBoard& b) { b.DigRect(6, 4, edge, 4); }, 4},
        {"erase one cell", [](TestBoard& b) { b.Erase(20, 20); }, 4},
        {"erase at the corner", [&](TestBoard& b) { b.Erase(edge2, edge2); }, 4},
        {"erase across the edge",
         [&](TestBoard& b) {
             // Column 6 holds the tile boundary at 6.144, so erasing it changes floor on both
             // sides of the boundary.
             for (int y = 3; y <= 5; ++y) b.Erase(edge, y);
         },
         4},
        {"dig again where erased", [&](TestBoard& b) { b.DigRect(edge2 - 1, edge2 - 1, edge2, edge2); }, 4},
        // Cell edge + 1 lies in the border of the tiles left of it, past the columns
        // their polygons depend on: they are looked at again and kept.
        {"just past a tile's reach", [&](TestBoard& b) { b.Dig(edge + 1, 30); }, 4},
        {"again past the reach", [&](TestBoard& b) { b.Dig(edge + 1, 31); }, 4, 1},
        {"then into it", [&](TestBoard& b) { b.Dig(edge, 31); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        // Both boards get the same change, but each has its own world, so the incremental world's
        // history can't leak into the full one.
        step.Change(fullBoard);
        step.Change(incBoard);
        fullSources.Sync();
        incSources.Sync();
        NavRebuildStats fs = full.Rebuild(NavRebuildMode::Full);
        NavRebuildStats is = inc.Rebuild(NavRebuildMode::Incremental);
        // Compares the triangles exactly and in order, not just as a set, so incremental rebuilds
        // have to list them as a full build does too.
        EXPECT_EQ(full.WalkableTriangles(), inc.WalkableTriangles());
        EXPECT_FLOAT_EQ(full.WalkableArea(), inc.WalkableArea());
        EXPECT_EQ(full.TileCount(), inc.TileCount());
        EXPECT_EQ(full.TileDataFingerprint(), inc.TileDataFingerprint()) << "every tile as a full build makes it";
        EXPECT_GE(is.TilesKept, step.MinTilesKept);
        EXPECT_EQ(fs.TilesKept, 0) << "a full rebuild builds every tile";
        // Keeps the equalities above from passing on two empty surfaces.
        EXPECT_GT(inc.WalkableArea(), 0.f);
        if (step.MaxTilesBuilt >= 0) {
            EXPECT_LE(is.TilesBuilt, step.MaxTilesBuilt);
        }
        EXPECT_LE(is.TilesBuilt, fs.TilesBuilt);
        // The step left the meshes as they were, so no tile should be marked, which is stronger
        // than tiles being looked at and then kept.
        if (step.MaxTilesBuilt == 0) {
            EXPECT_EQ(is.TilesExamined, 0);
        }
    }
    // The corner case reached four tiles, so the sequence did test what it says.
    EXPECT_EQ(inc.TileAt(incBoard.CellCenter(edge2 - 1, edge2 - 1)), (NavTileCoord{1, 1}));
    // Confirms where the corner lies: the centre of cell 11 is 11.5 / 6.144 = 1.87 tiles in and
    // that of cell 12 is 12.5 / 6.144 = 2.03, so the 2 × 2 dig spans tiles 1 and 2 on both axes.
    EXPECT_EQ(inc.TileAt(incBoard.CellCenter(edge2, edge2)), (NavTileCoord{2, 2}));
}

// The surface as the shipped levels author it, on a board of cells one unit wide.
NavBuildSettings shippedLevelSettings() {
    // Fields not set below keep the values that ForBoardCell derives for a cell of one unit.
    NavBuildSettings s = NavBuildSettings::ForBoardCell(1.f);
    s.CellSize = 0.25f;
    s.CellHeight = 0.05f;
    s.AgentRadius = 0.25f;
    s.AgentHeight = 1.f;
    s.AgentMaxClimb = 0.15f;
    s.AgentMaxSlope = 10.f;
    s.TileSize = 24;
    return s;
}

// An incremental rebuild keeps a tile whose floor came out as before; wherever a
// dig lands relative to a tile's edge, the kept tiles hold what a full build makes.
TEST(NavRebuild, KeptTilesMatchAFullBuildWhereverTheDigLands) {
    const NavBuildSettings level = shippedLevelSettings();
    const struct {
        const char* Name;
        float Cell;
        NavBuildSettings Settings;
    } setups[] = {
        {"board defaults", 0.15625f, NavBuildSettings::ForBoardCell(0.15625f)},
        {"level settings", 1.f, level},
    };
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.Name);
        const float wall = 0.4f * setup.Cell / 0.15625f;
        TestBoard fullBoard(48, 4, setup.Cell, wall), incBoard(48, 4, setup.Cell, wall);
        NavWorld full(setup.Settings), inc(setup.Settings);
        BoardSources fullSources(full, fullBoard), incSources(inc, incBoard);
        const float tileCells = full.Settings().TileWorldSize() / setup.Cell;
        // kept adds up over all the steps of one setup, and step numbers them for the failure
        // message.
        int kept = 0, step = 0;
        // Applies one edit to both boards, rebuilds one world fully and the other incrementally,
        // and compares the tile data. The ASSERT leaves only this lambda, so later edits still run
        // after a mismatch.
        auto change = [&](auto dig) {
            dig(fullBoard);
            dig(incBoard);
            fullSources.Sync();
            incSources.Sync();
            full.Rebuild(NavRebuildMode::Full);
            kept += inc.Rebuild(NavRebuildMode::Incremental).TilesKept;
            ASSERT_EQ(full.TileDataFingerprint(), inc.TileDataFingerprint()) << "step " << step;
            ++step;
        };
        change([](TestBoard& b) { b.DigRect(2, 2, 40, 4); });  // floor in every tile of the first row
        // Lone cells and then their neighbours, each in rows of their own, from
        // three cells left of a tile edge to three right of it.
        for (int edge : {int(tileCells), int(3 * tileCells)})
            for (int dx = -3; dx <= 3; ++dx) {
                // Gives each dx its own three rows, 8, 11 and so on up to 26. The digs use y and y
                // + 1, and the third row stays undug, so the cells of one dx don't touch those of
                // the next.
                const int x = edge + dx, y = 8 + 3 * ((dx + 3) % 12);
                // Four edits in turn: a lone cell, its neighbour in the next row, that one's
                // neighbour to the right, and then the first cell erased, which leaves a strip of
                // two. Each is rebuilt and compared by itself.
                change([&](TestBoard& b) { b.Dig(x, y); });
                change([&](TestBoard& b) { b.Dig(x, y + 1); });
                change([&](TestBoard& b) { b.Dig(x + 1, y + 1); });
                change([&](TestBoard& b) { b.Erase(x, y); });
            }
        // Without a kept tile the comparisons would only show that rebuilt tiles match, not that
        // keeping one is right.
        EXPECT_GT(kept, 0) << "some digs only reached a tile's far border";
    }
}

// A source updated with any kind of edit marks exactly the tiles that sorting its
// whole input afresh marks, and its tiles come out as those of a world given the
// same meshes fresh. Random edits of two sources (a board part rebuilt cell by
// cell, and a mesh whose triangles share vertices), from a table of kinds.
TEST(NavRebuild, EditedSourcesMarkAndBuildWhatFreshOnesDo) {
    const NavBuildSettings settings = shippedLevelSettings();
    const int n = 28;
    TestBoard board(n, 1, 1.f, 1.2f);
    board.DigRect(2, 2, 9, 9);
    board.DigRect(9, 5, 20, 6);
    // A mesh as its caller holds it. The edits change it in place, and it is then passed whole to
    // UpdateSource; nothing tells the world what was edited.
    struct Input {
        std::vector<Vec3> Verts;
        std::vector<uint32_t> Idx;
        Mat4 Place;
    };
    Input part, shared;
    part.Place = shared.Place = board.ToWorld();
    board.BuildPart(0, part.Verts, part.Idx);
    // Shared corners: a floor of 10 × 10 quads over the board's far half.
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x) shared.Verts.push_back({float(14 + x), float(12 + y), 0.f});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Rows hold 11 corners, so the one below is 11 further on. For x = 2, y = 3 the
            // corners are a = 35, b = 36, c = 46 and d = 47, giving triangles 35 46 36 and 46 47
            // 36. The whole grid has 121 corners and 200 triangles.
            const uint32_t a = uint32_t(y * 11 + x), b = a + 1, c = a + 11, d = a + 12;
            for (uint32_t i : {a, c, b, c, d, b}) shared.Idx.push_back(i);
        }

    const Input start = shared;

    // The fixed seed makes a run repeatable on one standard library. The distributions and
    // std::shuffle aren't specified exactly by the standard, so another library may draw different
    // edits.
    std::mt19937 rng(1234);
    // Both ends are included, and lo must not exceed hi; edits that could ask for an empty range
    // return early instead.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Integer division ignores one or two left-over indices at the end, so runs chosen by this
    // count cover whole triangles only.
    auto triangles = [](const Input& in) { return int(in.Idx.size() / 3); };
    auto run = [&](const Input& in, int& at, int& len) {  // a run of whole triangles, maybe empty
        const int count = triangles(in);
        // at may equal the count, which gives an empty run at the end, and the length is capped at
        // 12 triangles or what is left.
        at = pick(0, count);
        len = pick(0, std::min(count - at, 12));
    };
    // A floor quad of new corners somewhere on the board, as the board emits a dug cell.
    auto quad = [&](Input& in, std::vector<uint32_t>& out) {
        const float x = float(pick(0, n - 1)), y = float(pick(0, n - 1));
        // Taken before the corners are added, so it is the index of the first new one. The quad
        // shares no corner with the rest of the mesh, even where the positions coincide.
        const uint32_t base = uint32_t(in.Verts.size());
        for (Vec3 v : {Vec3{x, y, 0}, Vec3{x + 1, y, 0}, Vec3{x, y + 1, 0}, Vec3{x + 1, y + 1, 0}})
            in.Verts.push_back(v);
        for (uint32_t i : {0u, 2u, 1u, 2u, 3u, 1u}) out.push_back(base + i);
    };
    struct Edit {
        const char* Name;
        std::function<void()> Apply;
    };
    const Edit edits[] = {
        {"dig cells on the board",
         [&] {
             // The ranges keep the rectangle on the board: x is at most 25 and the width adds up
             // to 2, which reaches 27, the last column of 28.
             const int x = pick(1, n - 3), y = pick(1, n - 3);
             board.DigRect(x, y, x + pick(0, 2), y + pick(0, 1));
             board.BuildPart(0, part.Verts, part.Idx);
         }},
        {"fill cells on the board",
         [&] {
             const int x = pick(1, n - 2), y = pick(1, n - 2);
             board.Erase(x, y);
             board.Erase(x + 1, y);
             board.BuildPart(0, part.Verts, part.Idx);
         }},
        {"insert new triangles",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             int at, len;
             run(in, at, len);
             std::vector<uint32_t> add;
             for (int k = pick(1, 3); k > 0; --k) quad(in, add);
             // Positions count triangles, so they are multiplied by 3 to index corners. Inserting
             // between triangles shifts the later ones without breaking them up.
             in.Idx.insert(in.Idx.begin() + at * 3, add.begin(), add.end());
         }},
        {"delete a run",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             int at, len;
             run(in, at, len);
             in.Idx.erase(in.Idx.begin() + at * 3, in.Idx.begin() + (at + len) * 3);
         }},
        {"copy a run elsewhere",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             int at, len;
             run(in, at, len);
             // The run is copied out first because a vector can't insert a range of its own
             // elements.
             std::vector<uint32_t> copy(in.Idx.begin() + at * 3, in.Idx.begin() + (at + len) * 3);
             const int to = pick(0, triangles(in));
             in.Idx.insert(in.Idx.begin() + to * 3, copy.begin(), copy.end());
         }},
        {"same triangles, two runs swapped",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             const int count = triangles(in);
             if (count < 2) return;
             // The ranges make a < cut <= b, so both runs hold at least one triangle. With a = 1,
             // cut = 3 and b = 4, triangles 0 1 2 3 4 5 become 0 3 4 1 2 5.
             const int cut = pick(1, count - 1), a = pick(0, cut - 1), b = pick(cut, count - 1);
             std::rotate(in.Idx.begin() + a * 3, in.Idx.begin() + cut * 3, in.Idx.begin() + (b + 1) * 3);
         }},
        {"same triangles, a run reversed",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             int at, len;
             run(in, at, len);
             // Swaps whole triangles from the ends inwards, so their order reverses but the
             // winding of each stays. An empty run gives j = -1 and the loop doesn't start.
             for (int i = 0, j = len - 1; i < j; ++i, --j)
                 std::swap_ranges(in.Idx.begin() + (at + i) * 3, in.Idx.begin() + (at + i + 1) * 3,
                                  in.Idx.begin() + (at + j) * 3);
         }},
        {"same triangles, corners renumbered",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             std::vector<uint32_t> perm(in.Verts.size());
             std::iota(perm.begin(), perm.end(), 0u);
             std::shuffle(perm.begin(), perm.end(), rng);
             std::vector<Vec3> verts(in.Verts.size());
             // Corner i moves to place perm[i] and the indices follow, so the geometry is the same
             // while the numbers differ. Indices beyond the corners, such as the 99999 from the
             // broken triangles, have no entry in perm and stay as they are.
             for (size_t i = 0; i < perm.size(); ++i) verts[perm[i]] = in.Verts[i];
             in.Verts = verts;
             for (uint32_t& i : in.Idx)
                 if (i < perm.size()) i = perm[i];
         }},
        {"a shared corner raised",
         [&] {
             if (shared.Verts.empty()) return;
             // Changes positions without touching an index. In the starting grid an inner corner
             // belongs to six triangles, so one edit moves several at once.
             shared.Verts[size_t(pick(0, int(shared.Verts.size()) - 1))].z += float(pick(1, 6));
         }},
        {"one corner of a triangle moved",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             if (triangles(in) == 0) return;
             // Moves the corner for this triangle alone: a raised copy is appended and only this
             // index points to it, while neighbours keep the old corner. The reference is into
             // Idx, so growing Verts doesn't invalidate it.
             uint32_t& corner = in.Idx[size_t(pick(0, triangles(in) - 1) * 3 + pick(0, 2))];
             if (corner >= in.Verts.size()) return;
             in.Verts.push_back(in.Verts[corner] + Vec3{0, 0, float(pick(1, 6))});
             corner = uint32_t(in.Verts.size() - 1);
         }},
        {"a triangle's corners turned",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             if (triangles(in) == 0) return;
             const int t = pick(0, triangles(in) - 1);
             // Turns corners a b c into b c a: the same triangle with the same winding, stored
             // differently.
             std::rotate(in.Idx.begin() + t * 3, in.Idx.begin() + t * 3 + 1, in.Idx.begin() + t * 3 + 3);
         }},
        {"broken triangles in the middle",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             const int at = pick(0, triangles(in));
             // The index the NaN corner is about to get. Of the two triangles inserted, the first
             // has an index past the corners and the second uses this one, which covers both ways
             // a whole triangle can be broken.
             const uint32_t nan = uint32_t(in.Verts.size());
             in.Verts.push_back({std::numeric_limits<float>::quiet_NaN(), 0, 0});
             const uint32_t bad[] = {0, 1, 99999, 0, nan, 1};
             in.Idx.insert(in.Idx.begin() + at * 3, bad, bad + 6);
         }},
        {"a dangling index at the end", [&] { shared.Idx.push_back(0); }},
        {"all triangles gone, or back",
         [&] {
             // More than 30 indices, that is over ten triangles, are cleared; otherwise the whole
             // starting mesh returns, placement included. The next draw of this edit after a clear
             // can therefore bring the floor back.
             if (shared.Idx.size() > 30) return shared.Idx.clear();
             shared = start;
         }},
        {"moved along x",
         [&] {
             Input& in = pick(0, 1) ? part : shared;
             // Sets the offset to between -1 and 1 in steps of a half instead of adding to it, so
             // repeated moves don't drift off.
             in.Place.m[12] = float(pick(-2, 2)) * 0.5f;
         }},
        {"nothing changed", [] {}},
    };

    NavWorld compared(settings), sorted(settings);
    // The one difference between the two worlds: this one doesn't compare a source's new input
    // with its old one, and serves as the check on the one that does.
    sorted.SetCompareInputs(false);
    // Indexed by world and then by source, since each world hands out its own ids.
    NavSourceId ids[2][2];
    Input* inputs[2] = {&part, &shared};
    for (int k = 0; k < 2; ++k) {
        ids[0][k] = compared.AddSource(inputs[k]->Verts, inputs[k]->Idx, inputs[k]->Place);
        ids[1][k] = sorted.AddSource(inputs[k]->Verts, inputs[k]->Idx, inputs[k]->Place);
    }
    compared.Rebuild();
    sorted.Rebuild();
    int marked = 0;
    // One step: apply the edit, update both worlds, compare what they logged and marked, rebuild,
    // and compare with a world that has no history. The marked tiles have to be read before the
    // rebuild, which uses them up.
    auto take = [&](const Edit& edit, int step) {
        SCOPED_TRACE(std::string("step ") + std::to_string(step) + ": " + edit.Name);
        edit.Apply();
        std::vector<std::string> said[2];
        for (int w = 0; w < 2; ++w) {
            // A capture for each world keeps their messages apart. The texts are copied out
            // because the capture ends with this pass of the loop.
            LogCapture log;
            NavWorld& world = w == 0 ? compared : sorted;
            // Both sources are updated although an edit touches at most one, so an unchanged input
            // must mark nothing.
            for (int k = 0; k < 2; ++k)
                world.UpdateSource(ids[w][k], inputs[k]->Verts, inputs[k]->Idx, inputs[k]->Place);
            for (const LogEntry& e : log.Entries()) said[w].push_back(e.Text);
        }
        EXPECT_EQ(said[0], said[1]) << "the same broken triangles counted";
        const std::vector<NavTileCoord> pending = compared.PendingTiles();
        ASSERT_TRUE(pending == sorted.PendingTiles()) << pending.size() << " against " << sorted.PendingTileCount();
        marked += !pending.empty();
        compared.Rebuild();
        sorted.Rebuild();

        NavWorld fresh(settings);
        {
            // Keeps the fresh world's warnings about broken triangles out of the test's output;
            // they were already compared above.
            LogCapture quiet;
            for (const Input* in : inputs) fresh.AddSource(in->Verts, in->Idx, in->Place);
        }
        fresh.Rebuild(NavRebuildMode::Full);
        ASSERT_EQ(compared.TileDataFingerprint(), fresh.TileDataFingerprint());
        ASSERT_EQ(sorted.TileDataFingerprint(), fresh.TileDataFingerprint());
        ASSERT_EQ(compared.TileCount(), fresh.TileCount());
    };
    // An ASSERT inside take returns from the lambda only, so the loop checks for a fatal failure
    // itself and stops at the first step that went wrong.
    for (int step = 0; step < 300 && !HasFatalFailure(); ++step) take(edits[pick(0, int(std::size(edits)) - 1)], step);
    EXPECT_GT(marked, 150) << "most edits changed some tile";

    // A triangle whose index went bad keeps no corners, so mended it is new,
    // even where its place still holds the corners of the triangle before.
    const Edit mending[] = {
        {"the start, moved", [&] { shared = start, shared.Place.m[12] = 1; }},
        {"broken in place, moved back", [&] { shared.Idx[5] = 99999, shared.Place.m[12] = 0; }},
        {"mended", [&] { shared.Idx[5] = start.Idx[5]; }},
    };
    // The order matters: the triangle is last whole at x offset 1, breaks in the same step that
    // moves the mesh back to 0, and is mended there, one unit from where it was. The 300 only
    // labels these steps in the trace.
    for (const Edit& edit : mending) take(edit, 300);
}

TEST(NavRebuild, AFullSurfaceKeepsWhatFitsAndSaysSoOncePerTile) {
    NavBuildSettings s;
    s.MaxTiles = 4;
    TestBoard board(24, 1, 0.15625f, 0.4f);
    // The floor runs from cell 2 to 22, and at 6.144 cells per tile that is columns 0 to 3, so 4 ×
    // 4 tiles compete for 4 places.
    board.DigRect(2, 2, 21, 21);  // floor in 16 tiles
    NavWorld world(s);
    BoardSources sources(world, board);
    sources.Sync();
    // Starts after the sync, so only messages from the rebuilds are counted.
    LogCapture log;
    NavRebuildStats first = world.Rebuild(NavRebuildMode::Full);
    const int reported = log.Count(LogLevel::Error, "the surface is full (MaxTiles 4)");
    EXPECT_EQ(reported, first.Failures);
    // Tiles that don't fit still count as built: if 16 are built and 4 fit, 12 are reported.
    EXPECT_EQ(reported, first.TilesBuilt - 4);
    EXPECT_EQ(reported, int(log.Entries().size())) << "nothing else went wrong";
    for (int i = 0; i < 3; ++i) world.Rebuild(NavRebuildMode::Full);
    EXPECT_EQ(world.TileCount(), 4);
    EXPECT_EQ(int(log.Entries().size()), reported) << "each left-out tile is reported once, not every rebuild";
    NavPath path;
    // Only asks that the query succeeds. The status isn't checked, since tiles between the two
    // points may be among those left out.
    EXPECT_TRUE(world.CalculatePath(board.CellCenter(3, 3), board.CellCenter(20, 20), path)) << "what fits still works";
}

TEST(NavRebuild, RemovingASourceClearsItsTiles) {
    TestBoard board(16, 1, 0.15625f, 0.4f);
    board.DigRect(2, 2, 12, 12);
    NavWorld world;
    std::vector<Vec3> v;
    std::vector<uint32_t> i;
    board.BuildPart(0, v, i);
    NavSourceId id = world.AddSource(v, i, board.ToWorld());
    world.Rebuild();
    EXPECT_GT(world.TileCount(), 0);
    // The id is gone at once, but the tiles go with the next rebuild, which counts them as
    // swapped.
    world.RemoveSource(id);
    EXPECT_FALSE(world.HasSource(id));
    NavRebuildStats s = world.Rebuild();
    EXPECT_GT(s.TilesSwapped, 0);
    EXPECT_EQ(world.TileCount(), 0);
    EXPECT_FLOAT_EQ(world.WalkableArea(), 0.f);
}

// Which triangles count as floor.
TEST(NavSurface, FloorsByFacingAndSlope) {
    const std::vector<Vec3> quad = {{0, 0, 0}, {6, 0, 0}, {0, 0, 6}, {6, 0, 6}};
    // Triangle 0 2 1 has edges (0, 0, 6) and (6, 0, 0), whose cross product is (0, 36, 0),
    // pointing up. Swapping two corners flips the sign, as in the next list.
    const std::vector<uint32_t> ccw = {0, 2, 1, 2, 3, 1};  // normal up (right-hand rule)
    const std::vector<uint32_t> cw = {0, 1, 2, 2, 1, 3};   // normal down
    const std::vector<Vec3> wall = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}, {6, 6, 0}};
    const std::vector<Vec3> steep = {{0, 0, 0}, {6, 0, 0}, {0, 6, 3}, {6, 6, 3}};  // about 63 degrees
    struct Case {
        const char* Name;
        NavFloorFacing Facing;
        const std::vector<Vec3>* Verts;
        const std::vector<uint32_t>* Indices;
        bool Walkable;
    };
    const Case cases[] = {
        {"up, either", NavFloorFacing::Either, &quad, &ccw, true},
        {"down, either", NavFloorFacing::Either, &quad, &cw, true},
        {"up, counter-clockwise", NavFloorFacing::CounterClockwise, &quad, &ccw, true},
        {"down, counter-clockwise", NavFloorFacing::CounterClockwise, &quad, &cw, false},
        {"down, clockwise", NavFloorFacing::Clockwise, &quad, &cw, true},
        {"up, clockwise", NavFloorFacing::Clockwise, &quad, &ccw, false},
        {"vertical wall", NavFloorFacing::Either, &wall, &ccw, false},
        {"too steep", NavFloorFacing::Either, &steep, &ccw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        NavBuildSettings s = NavBuildSettings::ForBoardCell(1.f);
        s.FloorFacing = c.Facing;
        NavWorld world(s);
        world.AddSource(*c.Verts, *c.Indices);
        world.Rebuild();
        // The quad covers 36 square units, so a threshold of 0.5 leaves ample room for the border
        // lost to the agent's radius.
        EXPECT_EQ(world.WalkableArea() > 0.5f, c.Walkable) << world.WalkableArea();
    }
}

// Floors at two heights joined by a ramp can't take the flat path: both settings
// then voxelise and agree exactly.
TEST(NavSurface, TilesWithFloorsAtSeveralHeightsAreVoxelised) {
    const std::vector<Vec3> v = {{0, 0, 0},  {4, 0, 0}, {0, 0, 4}, {4, 0, 4},  // low floor
                                 {8, 1, 0},  {8, 1, 4},                        // ramp top, 14 degrees
                                 {12, 1, 0}, {12, 1, 4}};                      // high floor
    // Two triangles each for the low floor, the ramp and the high floor. Neighbouring parts share
    // corners 1 and 3, then 4 and 5, so the surface has no gap.
    const std::vector<uint32_t> idx = {0, 2, 1, 2, 3, 1, 1, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    std::vector<Vec3> results[2];
    for (int fast = 0; fast < 2; ++fast) {
        NavBuildSettings s = NavBuildSettings::ForBoardCell(1.f);
        s.FastFlatTiles = fast == 1;
        NavWorld world(s);
        world.AddSource(v, idx);
        world.Rebuild();
        results[fast] = world.WalkableTriangles();
        NavPath path;
        ASSERT_TRUE(world.CalculatePath({1, 0, 2}, {11, 1, 2}, path));
        EXPECT_EQ(path.Status, NavPathStatus::Complete) << "up the ramp";
    }
    // Two empty results would be equal as well, so one must be shown to hold something.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

TEST(NavSurface, BrokenTrianglesAreLeftOutWithAWarning) {
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> v = {{0, 0, 0}, {0, 0, 6}, {6, 0, 0}, {6, 0, 6}, {nan, 0, 0}};
    // Thirteen indices: two good triangles, one with index 99 among five corners, one using the
    // NaN corner, and a single index left over. The remainder counts as one broken triangle, which
    // makes the three in the message.
    std::vector<uint32_t> idx = {0, 1, 2, 2, 1, 3, /*out of range*/ 0, 1, 99, /*not finite*/ 0, 4, 1, /*cut short*/ 3};
    NavWorld world(NavBuildSettings::ForBoardCell(1.f));
    NavSourceId id = world.AddSource(v, idx);
    world.Rebuild();
    EXPECT_TRUE(log.Contains("source " + std::to_string(id.Value) + " has 3 broken triangles"));
    // The two good triangles still give a floor; the broken ones don't cost the whole source.
    EXPECT_GT(world.WalkableArea(), 1.f);
}

TEST(NavSettingsTest, BadSettingsNameTheirField) {
    struct Case {
        const char* Field;
        std::function<void(NavBuildSettings&)> Break;
    };
    const Case cases[] = {
        {"CellSize", [](NavBuildSettings& s) { s.CellSize = 0; }},
        {"CellHeight", [](NavBuildSettings& s) { s.CellHeight = std::numeric_limits<float>::infinity(); }},
        {"TileSize", [](NavBuildSettings& s) { s.TileSize = 4; }},
        {"MaxTiles", [](NavBuildSettings& s) { s.MaxTiles = 1000; }},
        {"AgentRadius", [](NavBuildSettings& s) { s.AgentRadius = 100; }},
        {"AgentHeight", [](NavBuildSettings& s) { s.AgentHeight = 0; }},
        {"AgentMaxSlope", [](NavBuildSettings& s) { s.AgentMaxSlope = std::numeric_limits<float>::quiet_NaN(); }},
        {"DetailSampleDistance", [](NavBuildSettings& s) { s.DetailSampleDistance = 0.001f; }},
        {"PlacementRadius", [](NavBuildSettings& s) { s.PlacementRadius = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        NavBuildSettings s;
        c.Break(s);
        // Validate returns a message naming the bad field, and an empty string when the settings
        // are fine.
        EXPECT_NE(s.Validate().find(c.Field), std::string::npos) << s.Validate();
        LogCapture log;
        NavWorld world(s);
        // The constructor can't refuse bad settings, so it logs one error and uses the defaults,
        // whereas SetSettings returns false.
        EXPECT_EQ(log.Count(LogLevel::Error, c.Field), 1);
        EXPECT_EQ(world.Settings().CellSize, NavBuildSettings{}.CellSize) << "falls back to the defaults";
        EXPECT_FALSE(world.SetSettings(s));
    }
    EXPECT_EQ(NavBuildSettings{}.Validate(), "");
    for (float cell : {0.05f, 0.1f, 0.15625f, 0.5f, 1.f, 2.f})
        EXPECT_EQ(NavBuildSettings::ForBoardCell(cell).Validate(), "");
}

TEST(NavSettingsTest, NewSettingsRebuildFromTheKeptSources) {
    Pits level(1.f);
    float before = level.world.WalkableArea();
    NavBuildSettings s = level.world.Settings();
    s.AgentRadius *= 2;
    ASSERT_TRUE(level.world.SetSettings(s));
    // The new settings take effect in two stages: SetSettings empties the surface, and the rebuild
    // fills it from the sources the world still holds, with no new sync.
    EXPECT_EQ(level.world.TileCount(), 0);
    level.world.Rebuild();
    EXPECT_GT(level.world.WalkableArea(), 0.f);
    EXPECT_LT(level.world.WalkableArea(), before) << "a wider agent keeps further off the walls";
}

}  // namespace

// Areas and the cheap reachability test: two pits are two areas until a channel
// joins them, and MayEndNear never says no where a path does end that close.
TEST(NavAreas, PitsAreAreasAndMayEndNearNeverContradictsAPath) {
    Pits level(1.f);
    // Area numbers are 0 or more, and -1 means no floor at the point, so both are checked before
    // being compared.
    const int a = level.world.AreaAt(level.A()), b = level.world.AreaAt(level.B());
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(level.world.AreaAt(level.board.CellCenter(15, 4)), -1) << "undug ground has no area";
    int saidNo = 0;
    // The first round runs with separate pits and the second with the channel dug, so both the
    // refusals and the joined case are covered.
    for (int round = 0; round < 2; ++round) {
        for (int x = 0; x < 32; ++x)
            for (float within : {0.5f, 1.0f, 3.0f}) {
                // The target floats 0.3 above the cell centre, so height uses up part of the
                // distance: within 0.5, a path end on a floor level with that centre may be at
                // most 0.4 to the side.
                Vec3 target = level.board.CellCenter(x, 15) + Vec3{0, 0.3f, 0};
                NavPath path;
                bool found = level.world.CalculatePath(level.A(), target, path);
                bool ends = found && !path.Corners.empty() && Vec3::Distance(path.Corners.back(), target) < within;
                bool may = level.world.MayEndNear(level.A(), target, within);
                // The check goes one way only. MayEndNear may say yes where no path ends that
                // close, but a no must be right, or a caller would skip a target it could reach.
                if (ends) {
                    EXPECT_TRUE(may) << "x " << x << " within " << within;
                }
                // Counts the refusals among the 192 queries, since a function that always said yes
                // would pass the check above.
                saidNo += !may;
            }
        level.DigChannel();
        level.Sync();
        EXPECT_EQ(level.world.AreaAt(level.A()), level.world.AreaAt(level.B())) << "joined";
    }
    EXPECT_GT(saidNo, 10) << "the test does rule targets out";
}
