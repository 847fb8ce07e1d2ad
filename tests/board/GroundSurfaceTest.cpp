// The undug ground's top, built per part from the cells' flags.
#include <algorithm>
#include <iterator>
#include <set>

#include "board/GroundSurface.h"
#include "tests/board/BoardFixture.h"

using namespace engine;
using GroundSurfaceTest = BoardFixture;

namespace {
// Triangles of the ground piece of one cell (vertices relative to the piece).
std::vector<int> pieceOf(const MeshCreator& cell) {
    std::vector<Vec3> v;
    std::vector<int> t;
    GroundSurface::AddCellGround(cell, v, t);
    return t;
}
}  // namespace

TEST_F(GroundSurfaceTest, PiecesFollowWhatThePartShows) {
    MakeBoard(12);
    board->SetDrowed(4, 5);
    board->SetDrowed(5, 6);
    Drain();
    ASSERT_TRUE(Cell(5, 5)->NeighbornMode && Cell(5, 5)->NL && Cell(5, 5)->ND);
    struct Case {
        GridPoint cell;
        std::vector<int> tris;
    };
    const Case cases[] = {
        {{4, 5}, {}},                  // dug
        {{5, 5}, {0, 3, 1}},           // NDL: the half away from the dug sides
        {{3, 5}, {0, 2, 1, 2, 3, 1}},  // a single wall: the whole square
        {{9, 9}, {0, 2, 1, 2, 3, 1}},  // untouched ground
    };
    for (const Case& c : cases) EXPECT_EQ(pieceOf(*Cell(c.cell.x, c.cell.y)), c.tris) << c.cell.x << "," << c.cell.y;

    // Each two-sided case leaves the triangle on the other side of its diagonal.
    struct Flags {
        bool nl, nr, nd, nu;
        std::vector<int> tris;
    };
    const Flags halves[] = {{true, false, true, false, {0, 3, 1}},
                            {true, false, false, true, {2, 3, 1}},
                            {false, true, true, false, {0, 2, 1}},
                            {false, true, false, true, {0, 2, 3}}};
    MeshCreator* c = Cell(8, 8);
    for (const Flags& f : halves) {
        c->NL = f.nl, c->NR = f.nr, c->ND = f.nd, c->NU = f.nu;
        c->NeighbornMode = true;
        c->RefreshThis();
        EXPECT_EQ(pieceOf(*c), f.tris);
        // Ground and the part's half square never overlap: together they cover the cell once.
        std::set<int> ground(f.tris.begin(), f.tris.end());
        std::set<int> top(c->node->tris.begin(), c->node->tris.begin() + 3);
        std::vector<int> both;
        std::set_intersection(ground.begin(), ground.end(), top.begin(), top.end(), std::back_inserter(both));
        EXPECT_EQ(both.size(), 2u);  // only the diagonal is shared
    }
    c->NL = c->NR = true;  // opposite sides: a full floor, no ground
    c->RefreshThis();
    EXPECT_TRUE(pieceOf(*c).empty());
}

TEST_F(GroundSurfaceTest, PartGroundFollowsDiggingAtGroundLevelFacingLikeTheTops) {
    MakeBoard(8, 2);
    GameObject* o = Make("ground0", board->gameObject());
    auto* ground = o->AddComponent<GroundSurface>();
    ground->Part = Part(0);
    ground->meshfilter = o->AddComponent<MeshFilter>();
    Frame();
    auto mesh = ground->meshfilter->SharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->TriangleCount(), 32 * 2);  // part 0: 32 undug cells
    for (const Vec3& v : mesh->Vertices()) EXPECT_EQ(v.z, float(Node::Down));
    auto& t = mesh->Triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        Vec3 a = mesh->Vertices()[t[i]], b = mesh->Vertices()[t[i + 1]], c = mesh->Vertices()[t[i + 2]];
        EXPECT_LT(Vec3::Cross(b - a, c - a).z, 0.f);
    }

    board->SetDrowed(2, 2);
    Frames(10);
    EXPECT_EQ(ground->meshfilter->SharedMesh()->TriangleCount(), 31 * 2);
    uint64_t v = ground->meshfilter->Version();
    Frame();
    EXPECT_EQ(ground->meshfilter->Version(), v);  // nothing changed: not rebuilt
    board->Erase(board->GetNormalIndex(2, 2));
    Frames(10);
    EXPECT_EQ(ground->meshfilter->SharedMesh()->TriangleCount(), 32 * 2);
}
