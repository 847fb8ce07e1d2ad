// The board keeps a copy of every cell's piece for fast joins. Whatever happens to
// the cells (digs, blocks, erases, refreshes, the editor's commands and field edits,
// a destroyed cell), joining from the copies must give exactly what joining from the
// cells themselves gives: the same vertices in the same order, the same indices.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/OneMeshCreator.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/input/SceneInput.h"
#include "tests/board/BoardFixture.h"

using namespace engine;

namespace {

class CellPieceTest : public BoardFixture {
protected:
    static void ExpectSameJoin(const std::vector<Vec3>& pv, const std::vector<int>& pt, const std::vector<Vec3>& cv,
                               const std::vector<int>& ct, const std::string& what) {
        ASSERT_EQ(pv.size(), cv.size()) << what;
        for (size_t i = 0; i < pv.size(); ++i) ASSERT_EQ(pv[i], cv[i]) << what << ": vertex " << i;
        // Bit for bit: a -0 where the cell has 0 is a difference too.
        ASSERT_TRUE(pv.empty() || std::memcmp(pv.data(), cv.data(), pv.size() * sizeof(Vec3)) == 0) << what;
        ASSERT_EQ(pt, ct) << what;
    }
    // The whole board, and every part through its own rebuild step.
    void ExpectPiecesMatchCells(const std::string& when) {
        std::vector<Vec3> pv, cv;
        std::vector<int> pt, ct;
        board->JoinPieces(0, board->Meshes.size(), pv, pt);
        JoinCellPieces(board->Meshes, cv, ct);
        ExpectSameJoin(pv, pt, cv, ct, "board after " + when);
        for (size_t k = 0; k < board->PartRenderer.size(); ++k) {
            Part(int(k))->VerticesAndTris();
            JoinCellPieces(Part(int(k))->OllNodes, cv, ct);
            ExpectSameJoin(Part(int(k))->JoinedVertices(), Part(int(k))->JoinedTriangles(), cv, ct,
                           "part " + std::to_string(k) + " after " + when);
        }
    }
    // What the editor does with a checkbox: write the field, then say so.
    static void EditFlag(MeshCreator* cell, const char* field, bool value) {
        const FieldInfo* f = cell->Type().FindField(field);
        ASSERT_NE(f, nullptr) << field;
        *static_cast<bool*>(f->Access(cell)) = value;
        cell->FieldEdited(field);
    }
};

TEST_F(CellPieceTest, PiecesJoinLikeTheCellsThroughAnyOrderOfChanges) {
    const char* commands[] = {"Init", "CeckNeicborn", "RefreshNeighborn", "Smoothnes", "TestInit", "FirstTimeInit"};
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const int n = 14;
        MakeBoard(n, 4, seed % 2 == 0);
        Random::Seed(seed);
        auto anyCell = [&] { return Random::Range(0, n * n - 1); };
        // Mostly near the middle, so changes meet and overlap; some off the board.
        auto anyPos = [&] { return GridPoint{Random::Range(-1, n), Random::Range(-1, n)}; };
        for (int step = 0; step < 300; ++step) {
            int op = Random::Range(0, 11);
            std::string what;
            switch (op) {
                case 0:
                case 1: {
                    GridPoint p = anyPos();
                    board->SetDrowed(p.x, p.y);
                    what = "SetDrowed";
                    break;
                }
                case 2: {
                    GridPoint p = anyPos();
                    board->SetDrowedAt(p.x, p.y);
                    what = "SetDrowedAt";
                    break;
                }
                case 3:
                    board->SetBlocked(anyCell(), Random::Range(0, 1) == 1);
                    what = "SetBlocked";
                    break;
                case 4:
                    board->Erase(anyCell());
                    what = "Erase";
                    break;
                case 5:
                    board->HardRefresh(anyPos());
                    what = "HardRefresh";
                    break;
                case 6:
                    board->Check();
                    what = "Check";
                    break;
                case 7:
                    Frame();  // the board's pass and the parts' rebuilds
                    what = "a frame";
                    break;
                case 8: {
                    const char* c = commands[Random::Range(0, 5)];
                    ASSERT_TRUE(Registry::RunCommand(board->Meshes[anyCell()].Get(), c));
                    what = std::string("the command ") + c;
                    break;
                }
                case 9: {
                    const char* field = Random::Range(0, 1) ? "Drowed" : "NeighbornMode";
                    EditFlag(board->Meshes[anyCell()].Get(), field, Random::Range(0, 1) == 1);
                    what = std::string("an edit of ") + field;
                    break;
                }
                case 10:
                    board->Refresh();
                    what = "Refresh";
                    break;
                default:
                    board->SetDrowed(anyCell());
                    what = "SetDrowed by index";
                    break;
            }
            ExpectPiecesMatchCells(what + " (seed " + std::to_string(seed) + ", step " + std::to_string(step) + ")");
            if (HasFatalFailure()) return;
        }
        Drain();
        ExpectPiecesMatchCells("draining (seed " + std::to_string(seed) + ")");
        scene.reset();  // a fresh level for the next seed
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
    }
}

TEST_F(CellPieceTest, ADestroyedCellLeavesBothJoinsAtOnce) {
    MakeBoard(12, 2);
    for (int x = 3; x <= 8; ++x)
        for (int y = 4; y <= 6; ++y) board->SetDrowed(x, y);
    Drain();
    scene->Destroy(Cell(5, 5)->gameObject());
    ExpectPiecesMatchCells("destroying a dug cell");  // Refs read absent before the frame ends
    Frame();
    ExpectPiecesMatchCells("the frame that released it");
    board->Erase(board->GetNormalIndex(5, 6));
    board->SetDrowed(board->GetNormalIndex(4, 5));
    Drain();
    ExpectPiecesMatchCells("changes beside the hole");
}

// Commands that change a shown cell's piece without any dig: a wall cell whose
// unused corner a later dug neighbour now reaches (Smoothnes moves it), and the
// commands that give the cell a fresh node (its piece becomes empty).
TEST_F(CellPieceTest, EditorCommandsOnAShownCellReachTheJoin) {
    struct Case {
        const char* command;
        bool changesGeometry;
    } cases[] = {{"Smoothnes", true}, {"TestInit", true}, {"FirstTimeInit", true}, {"Init", false}};
    for (const Case& c : cases) {
        MakeBoard(12, 2);
        board->SetDrowed(5, 5);
        MeshCreator* wall = Cell(4, 5);
        wall->CeckNeicborn();  // a single NR wall: its corners 0 and 2 are in no triangle yet
        ASSERT_TRUE(wall->NeighbornMode && wall->NR) << c.command;
        ExpectPiecesMatchCells(std::string("the wall, before ") + c.command);
        board->SetDrowed(3, 5);  // its triangles reach the wall's corner 0; the wall is not rebuilt
        ExpectPiecesMatchCells(std::string("the dig, before ") + c.command);
        std::vector<Vec3> before = wall->node->vertices;
        ASSERT_TRUE(Registry::RunCommand(wall, c.command));
        EXPECT_EQ(wall->node->vertices != before, c.changesGeometry) << c.command;
        ExpectPiecesMatchCells(c.command);
        scene.reset();
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
    }
}

// Geometry the node never makes (set by hand, as an experiment might) still joins
// exactly: what fits a piece is copied bit for bit, what does not (too many vertices
// or indices, an index out of a piece's range) is read from its cell by every join.
TEST_F(CellPieceTest, AHandMadeNodeJoinsExactlyWhetherOrNotItFitsAPiece) {
    struct Case {
        const char* name;
        void (*edit)(Node& n);
    } cases[] = {
        {"a foot between whole numbers", [](Node& n) { n.vertices[4].x += 0.5f; }},
        {"a foot far off the board", [](Node& n) { n.vertices[5].y = 1e6f; }},
        {"a foot above the ground", [](Node& n) { n.vertices[4].z = 2.f; }},
        {"a corner off the top", [](Node& n) { n.vertices[1].z = 0.25f; }},
        {"a corner at minus zero", [](Node& n) { n.vertices[2].z = -0.f; }},
        {"seven vertices", [](Node& n) { n.vertices.push_back({1, 2, 3}); }},
        {"twelve indices", [](Node& n) { n.tris.insert(n.tris.end(), {0, 1, 2}); }},
        {"an index of eight", [](Node& n) { n.tris[0] = 8; }},
        {"a negative index", [](Node& n) { n.tris[1] = -1; }},
        {"an index past a byte", [](Node& n) { n.tris[2] = 300; }},
        {"three vertices", [](Node& n) { n.vertices.resize(3); }},
    };
    for (const Case& c : cases) {
        MakeBoard(10, 2);
        board->SetDrowed(4, 4);
        Drain();
        MeshCreator* wall = Cell(3, 4);  // a single NR wall: six vertices, six indices
        ASSERT_EQ(wall->node->vertices.size(), 6u) << c.name;
        ExpectPiecesMatchCells(std::string("the dig, before ") + c.name);
        c.edit(*wall->node);
        wall->PieceChanged();
        ExpectPiecesMatchCells(c.name);
        ExpectPiecesMatchCells(std::string("a second join after ") + c.name);
        scene.reset();
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
    }
}

// A part whose list was changed after the board filled it no longer reads the
// board's copies, and still shows what its cells show.
TEST_F(CellPieceTest, APartWithAnEditedListJoinsItsOwnCells) {
    MakeBoard(10, 2);
    for (int x = 2; x <= 7; ++x) board->SetDrowed(x, 3);
    Drain();
    std::vector<Vec3> cv;
    std::vector<int> ct;
    struct Case {
        const char* name;
        void (*edit)(std::vector<Ref<MeshCreator>>& list, TestCreateMultipleNodeRenderer& board);
    } cases[] = {
        {"reversed", [](auto& list, auto&) { std::reverse(list.begin(), list.end()); }},
        {"one dropped", [](auto& list, auto&) { list.erase(list.begin() + 20); }},
        {"a cell of the other part", [](auto& list, auto& b) { list[23] = b.Meshes[73]; }},
        {"one more", [](auto& list, auto& b) { list.push_back(b.Meshes[52]); }},
    };
    for (const Case& c : cases) {
        std::vector<Ref<MeshCreator>> kept = Part(0)->OllNodes;
        c.edit(Part(0)->OllNodes, *board);
        Part(0)->VerticesAndTris();
        JoinCellPieces(Part(0)->OllNodes, cv, ct);
        ExpectSameJoin(Part(0)->JoinedVertices(), Part(0)->JoinedTriangles(), cv, ct, c.name);
        Part(0)->OllNodes = kept;
    }
}

}  // namespace
