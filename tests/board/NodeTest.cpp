// Cell geometry: the nine shape cases (indices, foot vertices, facing by cross products)
// and the corner smoothing on a real board.
#include "tests/board/BoardFixture.h"

using namespace engine;

namespace {

// The table's brace initialisers fill these by position, so the order drowed, NL, NR, ND, NU must
// match the rows below.
struct Flags {
    bool drowed, nl, nr, nd, nu;
};

// Feet and facing also set the expected counts: four vertices plus the feet, and three indices per
// facing entry. Feet are numbered from 4 on, so in a row's tris 4 means feet[0] and 5 means
// feet[1].
struct ShapeCase {
    const char* name;
    Flags flags;
    bool becomesDug;
    std::vector<int> tris;
    std::vector<Vec3> feet;  // under which corner positions (cell at (2, 2))
    // Expected facing of each triangle, normalised direction of (b - a) x (c - a).
    std::vector<Vec3> facing;
};

// Triangle 0 2 1 of the cell at (2, 2) has the edges (0, 1, 0) and (1, 0, 0), whose cross product
// is (0, 0, -1).
const Vec3 kTop{0, 0, -1};
Vec3 dir(float x, float y) { return Vec3{x, y, 0}.Normalized(); }

// Wall facings follow from the index order. For NR, 4 3 1 starts at foot (3, 2, 6) with edges (0,
// 1, -6) and (0, 0, -6); their cross product (-6, 0, 0) normalises to dir(-1, 0). Two opposite
// sides are enough to turn an undug cell into a dug one.
std::vector<ShapeCase> shapeCases() {
    return {
        {"full square (dug)", {true, false, false, false, false}, true, {0, 2, 1, 2, 3, 1}, {}, {kTop, kTop}},
        {"NL and NR", {false, true, true, false, false}, true, {0, 2, 1, 2, 3, 1}, {}, {kTop, kTop}},
        {"NU and ND", {false, false, false, true, true}, true, {0, 2, 1, 2, 3, 1}, {}, {kTop, kTop}},
        {"NL, ND and NU", {false, true, false, true, true}, true, {0, 2, 1, 2, 3, 1}, {}, {kTop, kTop}},
        {"NDL",
         {false, true, false, true, false},
         false,
         {2, 3, 0, 4, 0, 3, 4, 3, 5},
         {{2, 2, 6}, {3, 3, 6}},
         {kTop, dir(1, -1), dir(1, -1)}},
        {"NLU",
         {false, true, false, false, true},
         false,
         {0, 2, 1, 4, 1, 2, 5, 1, 4},
         {{2, 3, 6}, {3, 2, 6}},
         {kTop, dir(1, 1), dir(1, 1)}},
        {"NDR",
         {false, false, true, true, false},
         false,
         {2, 3, 1, 2, 1, 4, 1, 5, 4},
         {{2, 3, 6}, {3, 2, 6}},
         {kTop, dir(-1, -1), dir(-1, -1)}},
        {"NUR",
         {false, false, true, false, true},
         false,
         {3, 1, 0, 4, 3, 0, 4, 5, 3},
         {{2, 2, 6}, {3, 3, 6}},
         {kTop, dir(-1, 1), dir(-1, 1)}},
        {"one side NR",
         {false, false, true, false, false},
         false,
         {4, 3, 1, 4, 5, 3},
         {{3, 2, 6}, {3, 3, 6}},
         {dir(-1, 0), dir(-1, 0)}},
        {"one side NL",
         {false, true, false, false, false},
         false,
         {0, 2, 4, 2, 5, 4},
         {{2, 2, 6}, {2, 3, 6}},
         {dir(1, 0), dir(1, 0)}},
        {"one side NU",
         {false, false, false, false, true},
         false,
         {4, 1, 0, 4, 5, 1},
         {{2, 2, 6}, {3, 2, 6}},
         {dir(0, 1), dir(0, 1)}},
        {"one side ND",
         {false, false, false, true, false},
         false,
         {2, 3, 4, 4, 3, 5},
         {{2, 3, 6}, {3, 3, 6}},
         {dir(0, -1), dir(0, -1)}},
    };
}

void setFlags(Node& n, Flags f) {
    n.WasDrowed = f.drowed;
    n.NL = f.nl;
    n.NR = f.nr;
    n.ND = f.nd;
    n.NU = f.nu;
}

// Normalised diagonals hold rounded values near 0.7071, so facings are compared by distance and
// not with ==.
bool near(Vec3 a, Vec3 b, float eps = 1e-5f) { return (a - b).Length() < eps; }

}  // namespace

TEST(NodeTest, ShapeCasesIndicesFeetAndFacing) {
    for (const ShapeCase& c : shapeCases()) {
        // A new node for each case, because a node keeps its old triangles when no shape matches.
        Node n;
        n.Position = {2, 2};
        setFlags(n, c.flags);
        // The shape steps of Recalculate, without smoothing, so positions are the plain corners.
        n.CreateVerticesFull();
        n.CreateTris();
        n.AddVertAndTrisDown();
        EXPECT_EQ(n.WasDrowed, c.becomesDug) << c.name;
        EXPECT_EQ(n.tris, c.tris) << c.name;
        // Asserted, since the checks below index the corners and 4 + f and would read past the end
        // of a shorter list.
        ASSERT_EQ(n.vertices.size(), 4 + c.feet.size()) << c.name;
        EXPECT_EQ(n.vertices[0], (Vec3{2, 2, 0})) << c.name;
        EXPECT_EQ(n.vertices[1], (Vec3{3, 2, 0})) << c.name;
        EXPECT_EQ(n.vertices[2], (Vec3{2, 3, 0})) << c.name;
        EXPECT_EQ(n.vertices[3], (Vec3{3, 3, 0})) << c.name;
        for (size_t f = 0; f < c.feet.size(); ++f) EXPECT_EQ(n.vertices[4 + f], c.feet[f]) << c.name << " foot " << f;
        ASSERT_EQ(n.tris.size(), c.facing.size() * 3) << c.name;
        for (size_t t = 0; t < c.facing.size(); ++t) {
            Vec3 a = n.vertices[n.tris[3 * t]], b = n.vertices[n.tris[3 * t + 1]], d = n.vertices[n.tris[3 * t + 2]];
            Vec3 facing = Vec3::Cross(b - a, d - a).Normalized();
            // Swapping two indices of a triangle reverses the cross product, so this catches a
            // flipped winding that a comparison of positions would miss.
            EXPECT_TRUE(near(facing, c.facing[t]))
                << c.name << " triangle " << t << ": " << facing.x << "," << facing.y << "," << facing.z;
        }
    }
}

// A cell that loses its last flag gets four fresh corners but keeps the index list of its former
// shape. After the NR wall that list still names feet 4 and 5, so triangles and vertices do not
// belong together in this state.
TEST(NodeTest, UndugWithoutFlagsKeepsItsLastTriangles) {
    Node n;
    n.Position = {1, 1};
    n.Recalculate();  // never had a case: no triangles, corners stay (nothing connects)
    EXPECT_TRUE(n.tris.empty());
    EXPECT_EQ(n.vertices.size(), 4u);
    EXPECT_EQ(n.vertices[3], (Vec3{2, 2, 0}));
    n.NR = true;
    n.Recalculate();
    std::vector<int> wall = n.tris;
    n.NR = false;
    n.Recalculate();
    EXPECT_EQ(n.tris, wall);           // the previous list stays
    EXPECT_EQ(n.vertices.size(), 4u);  // the vertices are rebuilt
    // Unused editor helpers.
    n.CreateTrisNRB();
    // The whole list is compared: the helper replaces the six kept indices with one triangle
    // instead of appending to them.
    EXPECT_EQ(n.tris, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(n.GetVertex(), 0);
}

// For a grid point that is one of the cell's corners, AddConectionVert collects the corners of
// each triangle touching it, the point itself included, in triangle order.
TEST(NodeTest, CornerMatchingUsesWholeNumbersAndSkipsFeet) {
    Node m;
    m.Position = {4, 5};
    m.NR = true;
    m.Recalculate();  // tris 4 3 1, 4 5 3
    std::vector<Vec3> l;
    m.AddConectionVert(l, {5, 5, 0});  // corner 1
    // Corner 1 is only in triangle 4 3 1: foot 4 is left out, then corners 3 and 1 are added.
    EXPECT_EQ(l, (std::vector<Vec3>{{5, 6, 0}, {5, 5, 0}}));
    m.AddConectionVert(l, {5, 6, 0});  // corner 3: both triangles, no duplicates
    EXPECT_EQ(l.size(), 2u);
    l.clear();
    m.AddConectionVert(l, {4, 5, 0});  // corner 0: in no triangle
    EXPECT_TRUE(l.empty());
    m.AddConectionVert(l, {7, 7, 0});  // not a corner of this cell
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(m.GetVerticesFull()[3], (GridPoint{5, 6}));
}

using SmoothingTest = BoardFixture;

// A smoothed corner is the mean of the distinct points collected for it. Corner 0 is in one
// triangle, (5, 5), (5, 6), (6, 5), so x is 16 / 3; corner 1 is in both, and the four corners
// average to 5.5.
TEST_F(SmoothingTest, LoneDugCellShrinksToItsDiagonal) {
    MakeBoard(12);
    board->SetDrowed(5, 5);  // no other cell recalculated yet
    EXPECT_FLOAT_EQ(Corner(5, 5, 0).x, 16.f / 3.f);
    EXPECT_FLOAT_EQ(Corner(5, 5, 0).y, 16.f / 3.f);
    EXPECT_EQ(Corner(5, 5, 1), (Vec3{5.5f, 5.5f, 0}));
    EXPECT_EQ(Corner(5, 5, 2), (Vec3{5.5f, 5.5f, 0}));
    EXPECT_FLOAT_EQ(Corner(5, 5, 3).x, 17.f / 3.f);
    EXPECT_FLOAT_EQ(Corner(5, 5, 3).y, 17.f / 3.f);
    EXPECT_EQ(Cell(5, 5)->node->tris, (std::vector<int>{0, 2, 1, 2, 3, 1}));

    // Once the side neighbours have their walls the positions are the same.
    Drain();
    // The new walls offer only points already in the list, such as (5, 5) and (5, 6) from the
    // left, and duplicates do not weigh the mean.
    Cell(5, 5)->RefreshThis();
    EXPECT_FLOAT_EQ(Corner(5, 5, 0).x, 16.f / 3.f);
    EXPECT_EQ(Corner(5, 5, 1), (Vec3{5.5f, 5.5f, 0}));
    EXPECT_FLOAT_EQ(Corner(5, 5, 3).y, 17.f / 3.f);

    // The left neighbour's wall: corner 1 and 3 meet the dug cell's corners 0 and 2.
    const Node& left = *Cell(4, 5)->node;
    ASSERT_EQ(left.vertices.size(), 6u);
    // Feet stay on the whole-number grid while the corners above them move, so the wall leans.
    EXPECT_EQ(left.vertices[4], (Vec3{5, 5, 6}));
    EXPECT_EQ(left.vertices[5], (Vec3{5, 6, 6}));
    EXPECT_EQ(left.tris, (std::vector<int>{4, 3, 1, 4, 5, 3}));
    EXPECT_FLOAT_EQ(left.vertices[1].x, 16.f / 3.f);
    EXPECT_FLOAT_EQ(left.vertices[1].y, 16.f / 3.f);
    EXPECT_EQ(left.vertices[3], (Vec3{5.5f, 5.5f, 0}));
    // Corners 0 and 2 are in no triangle of an NR wall, so smoothing finds no points for them and
    // they stay put.
    EXPECT_EQ(left.vertices[0], (Vec3{4, 5, 0}));
    EXPECT_EQ(left.vertices[2], (Vec3{4, 6, 0}));
}

TEST_F(SmoothingTest, FiveByFiveBlockRoundsOnlyItsRim) {
    MakeBoard(12);
    for (int x = 3; x <= 7; ++x)
        for (int y = 3; y <= 7; ++y) board->SetDrowed(x, y);
    // Corners worked out while the block was half dug lacked the points of later cells, so
    // positions are compared only after this.
    Drain();
    for (int x = 4; x <= 6; ++x)
        for (int y = 4; y <= 6; ++y)
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k steps in x and bit 1 in y: k = 2 is (x, y + 1). Inside the block the
                // collected points lie evenly around the corner, so their mean is the corner
                // itself.
                Vec3 plain{float(x + (k & 1)), float(y + (k >> 1)), 0};
                EXPECT_EQ(Corner(x, y, k), plain) << x << "," << y << " corner " << k;
            }
    EXPECT_FLOAT_EQ(Corner(3, 3, 0).x, 10.f / 3.f);
    EXPECT_FLOAT_EQ(Corner(3, 3, 0).y, 10.f / 3.f);
    // Grid point (4, 3) collects (3, 3), (4, 3), (3, 4), (4, 4) from this cell and (5, 3) from the
    // next: x is 19 / 5 = 3.8 and y is 17 / 5 = 3.4.
    EXPECT_FLOAT_EQ(Corner(3, 3, 1).x, 3.8f);
    EXPECT_FLOAT_EQ(Corner(3, 3, 1).y, 3.4f);
    EXPECT_FLOAT_EQ(Corner(3, 3, 2).x, 3.4f);
    EXPECT_FLOAT_EQ(Corner(3, 3, 2).y, 3.8f);
    EXPECT_EQ(Corner(3, 3, 3), (Vec3{4, 4, 0}));
    // A grid point shared by several cells ends at the same place in each of them.
    EXPECT_EQ(Corner(3, 3, 1), Corner(4, 3, 0));
    EXPECT_EQ(Corner(3, 4, 0), Corner(3, 3, 2));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Corner(3, 3, k).z, 0.f);
}
