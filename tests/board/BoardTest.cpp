// The board: coordinates, building, the refresh queue and its budget, the loading wait,
// and the per-frame navigation rebuild.
#include <algorithm>
#include <set>

#include "board/TestUpdateRuntime.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavSurface.h"
#include "tests/board/BoardFixture.h"

using namespace engine;
class BoardTest : public BoardFixture {
protected:
    // The level's placement: mesh (x, y, z) to world (s x, d z, s y), walls rising from the floors.
    static constexpr float s = 0.15625f, d = 0.4f / 6.f;

    // A 12-cell board of two parts placed as a level places it, with a surface over both
    // parts that the board's runtime step rebuilds.
    NavSurface* BoardWithSurface(TestUpdateRuntime** runtime) {
        MakeBoard(12, 2);
        board->transform()->SetLocalEulerAngles({90, 0, 0});
        board->transform()->SetLocalScale({s, s, -d});
        auto* surface = Spawn<NavSurface>("surface");
        surface->Sources = {Part(0)->gameObject(), Part(1)->gameObject()};
        *runtime = Spawn<TestUpdateRuntime>("runtime");
        (*runtime)->surface = surface;
        return surface;
    }
};

TEST_F(BoardTest, CoordinatesAndOffBoardInputs) {
    MakeBoard(64, 4);
    EXPECT_EQ(board->GetNormalIndex(2, 3), 131);
    EXPECT_EQ(board->GetPositionIndex(131), (GridPoint{2, 3}));
    EXPECT_EQ(board->GetPositionIndex(4095), (GridPoint{63, 63}));
    EXPECT_EQ(board->GetPositionIndex(0), (GridPoint{0, 0}));
    EXPECT_EQ(board->GetPositionIndex(64), (GridPoint{1, 0}));

    const GridPoint off[] = {{-1, 0}, {0, -1}, {64, 0}, {0, 64}, {64, 64}, {-5, 70}};
    for (GridPoint p : off) {
        EXPECT_FALSE(board->IsDrowed(p)) << p.x << "," << p.y;
        EXPECT_EQ(board->GetNode(p), nullptr) << p.x << "," << p.y;
        EXPECT_FALSE(board->SetDrowedAt(p.x, p.y)) << p.x << "," << p.y;
        board->SetDrowed(p.x, p.y);
        board->HardRefresh(p);
        board->AddToRefreshNeichborn(p);
    }
    for (int i : {-1, 4096, 100000}) {
        board->SetDrowed(i);
        board->Erase(i);
        board->SetBlocked(i, true);
    }
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
    int dug = 0;
    for (auto& c : board->Meshes) dug += c->Drowed || c->Created;
    EXPECT_EQ(dug, 0);
    EXPECT_NE(board->GetNode({63, 0}), nullptr);
}

TEST_F(BoardTest, BorderRingIsBlocked) {
    struct Case {
        int n;
        bool block;
        int blocked;
    };
    for (Case c : {Case{64, true, 252}, Case{2, true, 4}, Case{3, true, 8}, Case{64, false, 0}, Case{1, true, 1}}) {
        scene->Clear(true);
        MakeBoard(c.n, 1, c.block);
        int count = int(std::count_if(board->Meshes.begin(), board->Meshes.end(), [](auto& m) { return m->Blocked; }));
        EXPECT_EQ(count, c.blocked) << c.n;
        if (c.n == 64 && c.block) {
            EXPECT_TRUE(Cell(0, 17)->Blocked);
            EXPECT_TRUE(Cell(63, 5)->Blocked);
            EXPECT_TRUE(Cell(5, 63)->Blocked);
            EXPECT_FALSE(Cell(1, 1)->Blocked);
            EXPECT_FALSE(Cell(62, 62)->Blocked);
        }
    }
}

TEST_F(BoardTest, InitSplitsCellsIntoPartsAndLinksBeforeRaisingBoardCreated) {
    MakeBoard(64, 4, true, false);
    int raised = 0;
    board->BoardCreated.AddListener([&] {
        ++raised;
        // Every cell is linked by the time listeners run.
        EXPECT_EQ(Cell(10, 10)->node->Neighborns.size(), 8u);
        EXPECT_EQ(Cell(63, 63)->node->Neighborns[0].lock().get(), board->GetNode({62, 63}));
    });
    board->Init();
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(board->Meshes.size(), 4096u);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(Part(k)->OllNodes.size(), 1024u);
    EXPECT_EQ(board->Meshes[1023]->PartRenderer.Get(), Part(0));
    EXPECT_EQ(board->Meshes[1024]->PartRenderer.Get(), Part(1));
    EXPECT_EQ(Part(1)->OllNodes[0].Get(), board->Meshes[1024].Get());
    // Part k holds the 16 x values 16k ... 16k + 15.
    EXPECT_EQ(Part(2)->OllNodes.front()->pos, (GridPoint{32, 0}));
    EXPECT_EQ(Part(2)->OllNodes.back()->pos, (GridPoint{47, 63}));
    // Cells are children of the board, and nothing is built or queued yet.
    EXPECT_EQ(board->Meshes[5]->gameObject()->Parent(), board->gameObject());
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
    EXPECT_FALSE(Cell(5, 5)->Created);
    EXPECT_EQ(TestCreateMultipleNodeRenderer::Instance.Get(), board);
    EXPECT_EQ(Time::TargetFrameRate(), 60);
}

TEST_F(BoardTest, AutoInitBuildsAtStart) {
    MakeBoard(4, 2, true, false);
    board->AutoInit = true;
    EXPECT_TRUE(board->Meshes.empty());
    Frame();
    EXPECT_EQ(board->Meshes.size(), 16u);
}

TEST_F(BoardTest, BadPartListsAndTemplatesDoNotCrash) {
    {
        // Three parts do not divide 16 cells: the last part takes the rest.
        MakeBoard(4, 3);
        EXPECT_EQ(Part(0)->OllNodes.size(), 5u);
        EXPECT_EQ(Part(2)->OllNodes.size(), 6u);
    }
    scene->Clear(true);
    {
        MakeBoard(4, 0);
        EXPECT_EQ(board->Meshes.size(), 16u);
        board->SetDrowed(5);
        EXPECT_TRUE(board->Meshes[5]->Drowed);
    }
    scene->Clear(true);
    {
        MakeBoard(4, 1, false, false);
        board->RefObject = Make("no cell here");
        LogCapture cap;
        board->Init();
        EXPECT_EQ(cap.Count(LogLevel::Error, "RefObject"), 1);
        EXPECT_TRUE(board->Meshes.empty());
    }
}

TEST_F(BoardTest, CheckHandlesOldestEntriesNewestFirst) {
    MakeBoard(16);
    // Three cells that dig themselves when checked; what each check appends shows the order.
    const GridPoint cells[] = {{3, 3}, {8, 3}, {12, 8}};
    for (GridPoint c : cells) {
        Cell(c.x - 1, c.y)->Drowed = true;
        Cell(c.x + 1, c.y)->Drowed = true;
        board->AddToRefreshNeichborn(c);
    }
    ASSERT_EQ(board->CheckNeigbornQuene().size(), 3u);
    board->Check();
    std::vector<int> expected;
    for (int k = 2; k >= 0; --k)
        for (GridPoint o : MeshCreator::NeighbornOffsets)
            expected.push_back(board->GetNormalIndex(cells[k].x + o.x, cells[k].y + o.y));
    // A cell asking to be queued during its own check is still queued, so it is not appended.
    EXPECT_EQ(board->CheckNeigbornQuene(), expected);
    for (GridPoint c : cells) EXPECT_TRUE(Cell(c.x, c.y)->Drowed);
}

TEST_F(BoardTest, CheckBudgetLeavesTheRestInOrder) {
    MakeBoard(32);
    // The oldest entry digs itself and asks for its neighbourhood; one of those neighbours is
    // already waiting at position 60 and keeps its place. The other 98 are quiet cells (no dug
    // neighbour, so their checks change nothing), far away in rows x = 1 ... 4.
    const GridPoint first{20, 20};
    const GridPoint waitingNeighbour{20, 21};
    Cell(19, 20)->Drowed = true;
    Cell(21, 20)->Drowed = true;
    std::vector<int> order{board->GetNormalIndex(first.x, first.y)};
    for (int i = 0; order.size() < 100; ++i) {
        if (order.size() == 60) order.push_back(board->GetNormalIndex(waitingNeighbour.x, waitingNeighbour.y));
        order.push_back(32 + i);
    }
    for (int index : order) board->AddToRefreshNeichborn(board->GetPositionIndex(index));
    board->AddToRefreshNeichborn(first);  // duplicate: ignored
    ASSERT_EQ(board->CheckNeigbornQuene(), order);

    board->Check();
    EXPECT_TRUE(Cell(first.x, first.y)->Drowed);
    std::vector<int> expected(order.begin() + 51, order.end());
    for (GridPoint o : MeshCreator::NeighbornOffsets)
        if (!(first + o == waitingNeighbour)) expected.push_back(board->GetNormalIndex(first.x + o.x, first.y + o.y));
    EXPECT_EQ(board->CheckNeigbornQuene(), expected);
    EXPECT_EQ(expected.size(), 49u + 7u);
}

TEST_F(BoardTest, CheckWithNegativeBudgetOrEmptyQueueDoesNothing) {
    MakeBoard(8);
    board->Check();  // empty
    board->AddToRefreshNeichborn({2, 2});
    board->AddToRefreshNeichborn({3, 2});
    board->AddToRefreshNeichborn({2, 2});
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 2u);
    TestCreateMultipleNodeRenderer::RefreshNumber = -1;
    board->Check();
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 2u);
    TestCreateMultipleNodeRenderer::RefreshNumber = 0;
    board->Check();  // budget 0 still handles position 0
    EXPECT_EQ(board->CheckNeigbornQuene(), std::vector<int>{board->GetNormalIndex(3, 2)});
    EXPECT_TRUE(board->IsQueued({3, 2}));
    EXPECT_FALSE(board->IsQueued({2, 2}));
}

TEST_F(BoardTest, LateStepChecksEachFrame) {
    MakeBoard(8);
    board->SetDrowed(3, 3);
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 9u);
    Frame();
    // The nine checks ran; the neighbours' risen counts queued their own neighbourhoods.
    for (GridPoint o : MeshCreator::NeighbornOffsets) EXPECT_EQ(Cell(3 + o.x, 3 + o.y)->OldNeighbornDrowed, 1);
    EXPECT_FALSE(board->CheckNeigbornQuene().empty());
    Frames(20);
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
}

namespace {
// Keeps the queue filled after the board's late step, so the loading wait sees it.
class QueueFiller : public Component {
    BURROW_COMPONENT(QueueFiller)
public:
    Ref<TestCreateMultipleNodeRenderer> Board;
    int Count = 0;
    int Frames = 0;

protected:
    void LateUpdate() override {
        if (Frames <= 0) return;
        --Frames;
        for (int i = 0; i < Count; ++i) Board->AddToRefreshNeichborn(Board->GetPositionIndex(40 + i));
    }
};
}  // namespace
BURROW_REGISTER(QueueFiller) {}

TEST_F(BoardTest, LoadingWaitWithEmptyQueueCallsBackAfterTwoTenths) {
    MakeBoard(8);
    int calls = 0;
    float calledAt = -1;
    float start = Time::GameTime();
    board->StardLoadWaithing(CalbackIe([&] {
        ++calls;
        calledAt = Time::GameTime();
    }));
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 5000);
    Frames(11);  // 0.183 s
    EXPECT_EQ(calls, 0);
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(calledAt - start, 0.2f - 1e-4f);
    EXPECT_LT(calledAt - start, 0.2f + 2 * kStep);
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 50);
    RunFor(0.5f);
    EXPECT_EQ(calls, 1);

    // Without a listener only the budget changes.
    board->StardLoadWaithing(CalbackIe());
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 5000);
    RunFor(0.3f);
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 50);
}

TEST_F(BoardTest, LoadingWaitHoldsWhileMoreThanTenEntriesRemain) {
    struct Case {
        int left;    // entries left in the queue at the end of each frame
        bool waits;  // whether that holds the wait back
    };
    for (Case c : {Case{11, true}, Case{10, false}}) {
        scene->Clear(true);
        MakeBoard(8);
        auto* filler = Spawn<QueueFiller>("filler");
        filler->Board = board;
        filler->Count = c.left;
        filler->Frames = 30;  // half a second of a full queue
        int calls = 0;
        board->StardLoadWaithing(CalbackIe([&] { ++calls; }));
        RunFor(0.3f);
        EXPECT_EQ(calls, c.waits ? 0 : 1) << c.left;
        EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, c.waits ? 5000 : 50) << c.left;
        RunFor(0.5f);  // the filler stops at 0.5 s; the queue drains; 0.1 s later the call
        EXPECT_EQ(calls, 1) << c.left;
        EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 50);
    }
}

TEST_F(BoardTest, LoadingBudgetDrainsThousandsOfEntriesInOneFrame) {
    MakeBoard(64);
    board->StardLoadWaithing(CalbackIe());
    for (int i = 0; i < 4096; ++i) board->AddToRefreshNeichborn(board->GetPositionIndex(i));
    Frame();
    EXPECT_TRUE(board->CheckNeigbornQuene().empty());
}

TEST_F(BoardTest, LoadingWaitStandsStillWithGameTime) {
    MakeBoard(8);
    int calls = 0;
    board->StardLoadWaithing(CalbackIe([&] { ++calls; }));
    Time::SetTimeScale(0);
    RunFor(1.0f);
    EXPECT_EQ(calls, 0);
    Time::SetTimeScale(1);
    RunFor(0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(BoardTest, NavigationSurfaceIsRebuiltEveryFrameFromThePreviousFramesMeshes) {
    TestUpdateRuntime* runtime = nullptr;
    NavSurface* surface = BoardWithSurface(&runtime);
    surface->RebuildMode = NavRebuildMode::Full;  // a full rebuild shows every call
    Frame();
    ASSERT_NE(surface->World(), nullptr);
    EXPECT_FLOAT_EQ(surface->World()->WalkableArea(), 0.f);

    for (int x = 3; x <= 8; ++x)
        for (int y = 3; y <= 8; ++y) board->SetDrowed(x, y);  // between frames
    Frame();
    // The frame step ran before the late steps joined the new meshes.
    EXPECT_FLOAT_EQ(surface->World()->WalkableArea(), 0.f);
    Frame();
    float area = surface->World()->WalkableArea();
    EXPECT_GT(area, 0.25f * 36 * s * s);
    EXPECT_LT(area, 1.5f * 36 * s * s);

    // Every frame, whether or not a cell changed: a mesh swapped behind the board's back
    // shows up in the next frame's rebuild.
    Frames(30);  // the checks settle
    ASSERT_GT(surface->LastRebuild().TilesBuilt, 0);
    Part(0)->meshfilter->SetSharedMesh(std::make_shared<Mesh>());
    Part(1)->meshfilter->SetSharedMesh(std::make_shared<Mesh>());
    Frame();
    EXPECT_FALSE(Part(0)->WasChanged || Part(1)->WasChanged);
    EXPECT_FLOAT_EQ(surface->World()->WalkableArea(), 0.f);
    // Without a surface the step does nothing.
    runtime->surface = nullptr;
    Part(0)->Recalculate();
    Frame();
    EXPECT_FLOAT_EQ(surface->World()->WalkableArea(), 0.f);
}

// While the loading wait drains the level's data nothing walks and the meshes
// change every frame: the surface is built once they have settled, and it is
// there before the wait calls back.
TEST_F(BoardTest, LoadingBuildsTheSurfaceOnceTheDataHasSettled) {
    TestUpdateRuntime* runtime = nullptr;
    NavSurface* surface = BoardWithSurface(&runtime);
    Frame();
    float areaAtCall = -1;
    board->StardLoadWaithing(CalbackIe([&] { areaAtCall = surface->World()->WalkableArea(); }));
    // The level's data: a pit, and a spread of single cells that keep the checks busy.
    for (int x = 3; x <= 8; ++x)
        for (int y = 3; y <= 8; ++y) board->SetDrowed(x, y);
    TestCreateMultipleNodeRenderer::RefreshNumber = 3;  // a slow drain: many frames of loading
    int builtWhileDraining = 0;
    while (!board->CheckNeigbornQuene().empty()) {
        uint64_t before = surface->TotalTilesBuilt();
        Frame();
        TestCreateMultipleNodeRenderer::RefreshNumber = 3;
        builtWhileDraining += surface->TotalTilesBuilt() != before;
    }
    EXPECT_EQ(builtWhileDraining, 0) << "nothing built while the meshes kept changing";
    RunFor(0.3f);
    EXPECT_GT(areaAtCall, 0.25f * 36 * s * s) << "the surface was ready when the level was reported loaded";
    // After loading, every frame rebuilds again.
    board->SetDrowed(9, 5);
    Frames(3);
    EXPECT_GT(surface->World()->WalkableArea(), areaAtCall);
}
