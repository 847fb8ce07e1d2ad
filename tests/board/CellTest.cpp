// Board cells: digging, self-digging between opposite dug cells, blocked cells, neighbour
// mode, the sticky side flags, the never-decreasing count and erasing.
#include "engine/core/Log.h"
#include "tests/board/BoardFixture.h"

using namespace engine;
using CellTest = BoardFixture;

namespace {
bool shown(const MeshCreator* c) { return c->Drowed || c->NeighbornMode; }
}  // namespace

TEST_F(CellTest, OppositeDugCellsDigTheCellBetween) {
    struct Case {
        const char* name;
        GridPoint a, b;
        bool blocked;
        bool dug;
        bool neighbourMode;
    };
    const Case cases[] = {
        {"left and right", {4, 5}, {6, 5}, false, true, false},
        {"above and below", {5, 4}, {5, 6}, false, true, false},
        {"two adjacent sides", {4, 5}, {5, 6}, false, false, true},
        {"blocked between opposites", {4, 5}, {6, 5}, true, false, true},
        {"diagonal only", {6, 6}, {6, 6}, false, false, false},
    };
    for (const Case& c : cases) {
        scene->Clear(true);
        MakeBoard(12);
        Cell(5, 5)->Blocked = c.blocked;
        board->SetDrowed(c.a.x, c.a.y);
        board->SetDrowed(c.b.x, c.b.y);
        Drain();
        MeshCreator* m = Cell(5, 5);
        EXPECT_EQ(m->Drowed, c.dug) << c.name;
        EXPECT_EQ(m->NeighbornMode, c.neighbourMode) << c.name;
        EXPECT_TRUE(m->Created) << c.name;  // rebuilt either way
        if (std::string(c.name) == "diagonal only") {
            EXPECT_EQ(m->OldNeighbornDrowed, 1);
            EXPECT_FALSE(shown(m));
        }
    }
}

TEST_F(CellTest, SelfDugCellQueuesItsOwnNeighbourhood) {
    MakeBoard(12);
    Cell(4, 5)->Drowed = true;
    Cell(6, 5)->Drowed = true;
    board->AddToRefreshNeichborn({5, 5});
    board->Check();
    EXPECT_TRUE(Cell(5, 5)->Drowed);
    for (GridPoint o : MeshCreator::NeighbornOffsets) EXPECT_TRUE(board->IsQueued(GridPoint{5, 5} + o));
}

TEST_F(CellTest, DrowOnADugCellDoesNothingAndBlockedCellsStayUndug) {
    MakeBoard(12);
    EXPECT_TRUE(board->SetDrowedAt(5, 5));
    Drain();
    Part()->WasChanged = false;
    EXPECT_FALSE(board->SetDrowedAt(5, 5));
    board->SetDrowed(5, 5);
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
    EXPECT_FALSE(Part()->WasChanged);

    // A blocked cell: answered true, stays undug, but rebuilds and queues its neighbourhood.
    board->SetBlocked(board->GetNormalIndex(8, 8), true);
    EXPECT_TRUE(board->SetDrowedAt(8, 8));
    EXPECT_FALSE(Cell(8, 8)->Drowed);
    EXPECT_TRUE(Cell(8, 8)->Created);
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 9u);
    EXPECT_TRUE(board->SetDrowedAt(8, 8));  // still undug, so still true

    // SetBlocked changes the flag only: a dug cell stays dug, nothing is queued.
    Drain();
    board->SetBlocked(board->GetNormalIndex(5, 5), true);
    EXPECT_TRUE(Cell(5, 5)->Drowed);
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
}

TEST_F(CellTest, RepeatedCheckWithUnchangedCountRebuildsWithoutQueueing) {
    MakeBoard(12);
    Cell(4, 5)->Drowed = true;  // a dug neighbour that queued nothing
    Cell(5, 5)->CeckNeicborn();
    EXPECT_EQ(Cell(5, 5)->OldNeighbornDrowed, 1);
    EXPECT_TRUE(Cell(5, 5)->NeighbornMode);
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 9u);  // the count rose
    Drain();
    Part()->WasChanged = false;
    Cell(5, 5)->CeckNeicborn();
    EXPECT_TRUE(Part()->WasChanged);  // rebuilt
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());

    // No dug neighbour: nothing rebuilt at all.
    Part()->WasChanged = false;
    Cell(9, 9)->CeckNeicborn();
    EXPECT_FALSE(Part()->WasChanged);
    EXPECT_FALSE(Cell(9, 9)->Created);
}

TEST_F(CellTest, CornerCellSeesEightEntriesWithOffBoardOnesEmpty) {
    MakeBoard(12);
    auto n = Cell(0, 0)->GetNeighborn();
    ASSERT_EQ(n.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        bool off = i == 0 || i == 3 || i == 4 || i == 5 || i == 7;  // entries 1, 4, 5, 6, 8
        EXPECT_EQ(n[i].expired(), off) << i;
    }
    EXPECT_EQ(n[1].lock().get(), board->GetNode({1, 0}));
    EXPECT_EQ(n[2].lock().get(), board->GetNode({0, 1}));
    EXPECT_EQ(n[6].lock().get(), board->GetNode({1, 1}));
}

TEST_F(CellTest, CellWithoutBoardLogsAndSmoothsAgainstItself) {
    MakeBoard(4);
    MeshCreator* loose = Spawn<MeshCreator>("loose");
    loose->pos = {1, 1};
    loose->TestInit();
    LogCapture cap;
    loose->CreateNode();
    EXPECT_EQ(cap.Count(LogLevel::Error, "NotFindedCreatorBoard"), 1);
    EXPECT_TRUE(loose->node->Neighborns.empty());
    loose->Drow();  // no board to ask or queue on: no crash
    EXPECT_TRUE(loose->Drowed);
    EXPECT_FLOAT_EQ(loose->node->vertices[0].x, 4.f / 3.f);
}

TEST_F(CellTest, OwnMeshPathForACellWithoutPart) {
    MakeBoard(4);
    MeshCreator* loose = Spawn<MeshCreator>("loose");
    loose->meshfilter = loose->gameObject()->AddComponent<MeshFilter>();
    loose->pos = {2, 2};
    loose->FirstTimeInit(board);
    loose->CreateNode();
    loose->Drow();
    auto mesh = loose->meshfilter->SharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 2, 1, 2, 3, 1}));
    EXPECT_TRUE(mesh->HasNormals());
    // Smoothnes re-smooths and shows a new mesh even with a part renderer.
    loose->PartRenderer = Part();
    loose->Smoothnes();
    EXPECT_NE(loose->meshfilter->SharedMesh(), mesh);
}

TEST_F(CellTest, SideFlagsAreStickyAndCountNeverDecreases) {
    MakeBoard(12);
    board->SetDrowed(5, 5);
    Drain();
    MeshCreator* left = Cell(4, 5);
    EXPECT_TRUE(left->NR);
    EXPECT_TRUE(left->NeighbornMode);
    EXPECT_EQ(left->OldNeighbornDrowed, 1);

    board->Erase(board->GetNormalIndex(5, 5));
    Drain();
    EXPECT_FALSE(Cell(5, 5)->Drowed);
    EXPECT_TRUE(left->NR);  // sticky: the erased neighbour is still "seen dug"
    EXPECT_FALSE(left->NeighbornMode);
    EXPECT_FALSE(shown(left));
    EXPECT_EQ(left->OldNeighbornDrowed, 1);

    // Digging it again only brings the count back to 1: not higher, so no neighbour mode.
    board->SetDrowed(5, 5);
    Drain();
    EXPECT_FALSE(left->NeighbornMode);
    EXPECT_EQ(left->OldNeighbornDrowed, 1);

    // A second dug neighbour raises the count above 1.
    board->SetDrowed(4, 6);
    Drain();
    EXPECT_TRUE(left->NeighbornMode);
    EXPECT_EQ(left->OldNeighbornDrowed, 2);
    EXPECT_FALSE(left->Drowed);
}

TEST_F(CellTest, EraseClearsTheCellsOwnFlagsAndKeepsBlockedAndCount) {
    MakeBoard(12);
    board->SetDrowed(4, 4);
    board->SetDrowed(5, 5);
    Drain();
    MeshCreator* c = Cell(4, 5);  // NR from (5,5), NU from (4,4)
    ASSERT_TRUE(c->NR && c->NU);
    c->Blocked = true;
    int count = c->OldNeighbornDrowed;
    // Erasing an undug cell re-derives its flags through the hard refresh at its end.
    board->Erase(board->GetNormalIndex(4, 5));
    EXPECT_TRUE(c->Blocked);
    EXPECT_EQ(c->OldNeighbornDrowed, count);
    EXPECT_TRUE(c->NR && c->NU);
    EXPECT_FALSE(c->NL || c->ND);
    EXPECT_FALSE(c->NeighbornMode);  // the count did not rise
}

TEST_F(CellTest, ErasedCellBetweenOppositeDugCellsDigsItselfAgain) {
    MakeBoard(12);
    board->SetDrowed(4, 5);
    board->SetDrowed(6, 5);
    Drain();
    ASSERT_TRUE(Cell(5, 5)->Drowed);
    board->Erase(board->GetNormalIndex(5, 5));
    // The hard refresh of the cell itself sees both sides dug again.
    EXPECT_TRUE(Cell(5, 5)->Drowed);
}

TEST_F(CellTest, RefreshRebuildsEveryCellAndSpreadingEnds) {
    MakeBoard(16, 2);
    for (int x = 3; x < 12; ++x) board->SetDrowed(x, 7);  // a channel
    int passes = Drain();
    EXPECT_LT(passes, 50);
    for (int x = 3; x < 12; ++x) {
        EXPECT_TRUE(Cell(x, 6)->NeighbornMode);
        EXPECT_TRUE(Cell(x, 8)->NeighbornMode);
        EXPECT_FALSE(Cell(x, 8)->Drowed);
    }
    Part(0)->WasChanged = Part(1)->WasChanged = false;
    board->Refresh();
    for (auto& m : board->Meshes) EXPECT_TRUE(m->Created);
    EXPECT_TRUE(Part(0)->WasChanged && Part(1)->WasChanged);
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());  // Refresh queues nothing
}
