// The undug ground's top, built from the cells' flags of one part or several.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>

#include "board/GroundSurface.h"
#include "engine/input/SceneInput.h"
#include "tests/board/BoardFixture.h"

using namespace engine;
class GroundSurfaceTest : public BoardFixture {
protected:
    // One ground object covering every part of the board.
    GroundSurface* WholeBoardGround() {
        GameObject* o = Make("ground", board->gameObject());
        auto* g = o->AddComponent<GroundSurface>();
        g->Part = Part(0);
        for (size_t k = 1; k < board->PartRenderer.size(); ++k) g->Parts.push_back(Part(int(k)));
        g->meshfilter = o->AddComponent<MeshFilter>();
        return g;
    }
};

namespace {
float AreaOf(const Mesh& mesh) {
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    float area = 0;
    for (size_t i = 0; i < t.size(); i += 3)
        area += std::fabs(Vec3::Cross(v[size_t(t[i + 1])] - v[size_t(t[i])], v[size_t(t[i + 2])] - v[size_t(t[i])]).z) / 2;
    return area;
}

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
    // Part 0: 32 undug cells (and a hair past its side towards part 1).
    EXPECT_NEAR(AreaOf(*mesh), 32, 0.35f);
    for (const Vec3& v : mesh->Vertices()) EXPECT_EQ(v.z, float(Node::Down));
    auto& t = mesh->Triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        Vec3 a = mesh->Vertices()[t[i]], b = mesh->Vertices()[t[i + 1]], c = mesh->Vertices()[t[i + 2]];
        EXPECT_LT(Vec3::Cross(b - a, c - a).z, 0.f);
    }

    board->SetDrowed(2, 2);
    Frames(10);
    EXPECT_NEAR(AreaOf(*ground->meshfilter->SharedMesh()), 31, 0.35f);
    uint64_t v = ground->meshfilter->Version();
    Frame();
    EXPECT_EQ(ground->meshfilter->Version(), v);  // nothing changed: not rebuilt
    board->Erase(board->GetNormalIndex(2, 2));
    Frames(10);
    EXPECT_NEAR(AreaOf(*ground->meshfilter->SharedMesh()), 32, 0.35f);
}

// Whole squares are joined into large pieces. Whatever is dug, the joined
// ground covers every cell's own ground piece exactly once and nothing else
// (a hair past the cell edges aside), faces like the tops, and is watertight:
// every edge of a whole square lies inside a piece, so no long edge meets the
// corners of smaller pieces or walls' rims where the rasteriser would crack.
TEST_F(GroundSurfaceTest, JoinedGroundCoversTheUndugCellsOnceAndWatertight) {
    struct Case {
        const char* name;
        std::vector<GridPoint> dug;
        bool onePerPart;  // an object per part instead of one for the board
    };
    std::vector<GridPoint> channel, diagonal, pits;
    for (int x = 2; x < 14; ++x) channel.push_back({x, 7});
    for (int k = 3; k < 12; ++k) diagonal.push_back({k, k});
    for (GridPoint c : {GridPoint{4, 11}, GridPoint{11, 4}})
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) pits.push_back({c.x + dx, c.y + dy});
    std::vector<GridPoint> mixed = channel;
    mixed.insert(mixed.end(), diagonal.begin(), diagonal.end());
    mixed.insert(mixed.end(), pits.begin(), pits.end());
    const Case cases[] = {
        {"undug", {}, false},
        {"one cell", {{5, 5}}, false},
        {"channel across parts", channel, false},
        {"diagonal (half squares)", diagonal, false},
        {"pits", pits, false},
        {"everything", mixed, false},
        {"everything, an object per part", mixed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);  // a fresh board for each case
        MakeBoard(16, 4);
        std::vector<GroundSurface*> grounds;
        for (int k = 0; k < (c.onePerPart ? 4 : 1); ++k) {
            GameObject* o = Make("ground" + std::to_string(k), board->gameObject());
            auto* g = o->AddComponent<GroundSurface>();
            g->Part = Part(k);
            if (!c.onePerPart)
                for (int p = 1; p < 4; ++p) g->Parts.push_back(Part(p));
            g->meshfilter = o->AddComponent<MeshFilter>();
            grounds.push_back(g);
        }
        for (GridPoint d : c.dug) board->SetDrowed(d.x, d.y);
        Frames(30);
        Drain();
        Frames(2);

        // Where the joined pieces lie, and where the cells' own pieces do.
        std::vector<std::array<Vec3, 3>> tris;
        std::vector<Vec3> corners;
        for (GroundSurface* g : grounds) {
            auto mesh = g->meshfilter->SharedMesh();
            ASSERT_TRUE(mesh);
            const auto& v = mesh->Vertices();
            const auto& t = mesh->Triangles();
            for (size_t i = 0; i < t.size(); i += 3) {
                tris.push_back({v[size_t(t[i])], v[size_t(t[i + 1])], v[size_t(t[i + 2])]});
                EXPECT_LT(Vec3::Cross(tris.back()[1] - tris.back()[0], tris.back()[2] - tris.back()[0]).z, 0.f);
            }
            corners.insert(corners.end(), v.begin(), v.end());
        }
        for (int k = 0; k < 4; ++k)
            if (auto m = Part(k)->meshfilter->SharedMesh())
                for (const Vec3& v : m->Vertices())
                    if (v.z == float(Node::Down)) corners.push_back(v);  // the walls' rim
        auto inside = [](const std::array<Vec3, 3>& t, float x, float y) {
            auto side = [&](Vec3 a, Vec3 b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
            float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
            return (s0 <= 0 && s1 <= 0 && s2 <= 0) || (s0 >= 0 && s1 >= 0 && s2 >= 0);
        };
        int wrong = 0;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) {
                std::vector<Vec3> pv;
                std::vector<int> pt;
                GroundSurface::AddCellGround(*Cell(x, y), pv, pt);
                // Points off any line between two lattice points near by.
                for (float fx : {0.1237f, 0.3719f, 0.6173f, 0.8641f})
                    for (float fy : {0.0713f, 0.3291f, 0.5827f, 0.8359f}) {
                        float px = float(x) + fx, py = float(y) + fy;
                        bool own = false;
                        for (size_t i = 0; i < pt.size(); i += 3)
                            own = own || inside({pv[size_t(pt[i])], pv[size_t(pt[i + 1])], pv[size_t(pt[i + 2])]},
                                                px, py);
                        int covered = 0;
                        for (const auto& t : tris) covered += inside(t, px, py);
                        wrong += covered != (own ? 1 : 0);
                    }
            }
        EXPECT_EQ(wrong, 0) << "sample points covered other than once where the cells have ground";

        // Where a whole square meets any other board cell, the edge between them
        // lies inside a ground piece, not along one: nothing there for the
        // rasteriser's rounding to open up (walls' rims and T-junctions included).
        auto strictlyInside = [](const std::array<Vec3, 3>& t, float x, float y) {
            auto side = [&](Vec3 a, Vec3 b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
            float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
            const float m = 1e-5f;
            return (s0 < -m && s1 < -m && s2 < -m) || (s0 > m && s1 > m && s2 > m);
        };
        auto whole = [&](int x, int y) {
            std::vector<Vec3> pv;
            std::vector<int> pt;
            GroundSurface::AddCellGround(*Cell(x, y), pv, pt);
            return pt.size() == 6;
        };
        int open = 0;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                for (GridPoint d : {GridPoint{1, 0}, GridPoint{0, 1}}) {
                    int nx = x + d.x, ny = y + d.y;
                    if (nx >= 16 || ny >= 16 || !(whole(x, y) || whole(nx, ny))) continue;
                    for (float t : {0.25f, 0.5f, 0.75f}) {
                        float px = d.x ? float(nx) : float(x) + t, py = d.y ? float(ny) : float(y) + t;
                        // Inside a piece, or on an edge two pieces share end to end (a
                        // rectangle's own diagonal).
                        bool covered = false;
                        std::vector<std::pair<Vec3, Vec3>> along;
                        for (const auto& tri : tris) {
                            covered = covered || strictlyInside(tri, px, py);
                            for (int e = 0; e < 3; ++e) {
                                Vec3 a = tri[size_t(e)], b = tri[size_t((e + 1) % 3)];
                                float cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
                                float dot = (px - a.x) * (b.x - a.x) + (py - a.y) * (b.y - a.y);
                                float len = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
                                if (std::fabs(cross) < 1e-5f && dot > 0 && dot < len) along.push_back({a, b});
                            }
                        }
                        bool shared = along.size() == 2 && ((along[0].first == along[1].second &&
                                                             along[0].second == along[1].first) ||
                                                            (along[0].first == along[1].first &&
                                                             along[0].second == along[1].second));
                        open += !covered && !shared;
                    }
                }
        EXPECT_EQ(open, 0) << "edges of whole squares along a piece's edge";
    }
    // Undug, the board's ground is one rectangle: two triangles, not two per cell.
    scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);  // a fresh board for each case
    MakeBoard(16, 4);
    GroundSurface* g = WholeBoardGround();
    Frame();
    EXPECT_EQ(g->meshfilter->SharedMesh()->TriangleCount(), 2);
}

// A rebuild after digging reads only the parts whose cells changed; whatever
// is dug or erased, step by step, it makes the mesh a rebuild from scratch makes.
TEST_F(GroundSurfaceTest, RebuildingOnlyTheChangedPartsMatchesAFullRebuild) {
    MakeBoard(16, 4);
    GroundSurface* g = WholeBoardGround();
    Frame();
    struct Step {
        bool erase;
        GridPoint cell;
    };
    const Step steps[] = {{false, {2, 2}},  {false, {3, 3}},  {false, {4, 3}},  {false, {5, 3}}, {false, {9, 8}},
                          {false, {10, 9}}, {false, {13, 13}}, {true, {4, 3}},  {false, {7, 12}}, {true, {9, 8}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.erase ? "erase " : "dig ") << s.cell.x << "," << s.cell.y);
        if (s.erase)
            board->Erase(board->GetNormalIndex(s.cell.x, s.cell.y));
        else
            board->SetDrowed(s.cell.x, s.cell.y);
        Frames(12);
        auto incremental = g->meshfilter->SharedMesh();
        g->Recalculate();
        auto full = g->meshfilter->SharedMesh();
        ASSERT_NE(incremental, full);
        EXPECT_EQ(incremental->Vertices(), full->Vertices());
        EXPECT_EQ(incremental->Triangles(), full->Triangles());
    }
}
