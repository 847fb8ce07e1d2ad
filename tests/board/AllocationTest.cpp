// The joins and the cells' rebuilds reuse their storage: once the working lists have
// grown, a frame's join allocates nothing. Counted with a replaced global operator new.
#include "board/OneMeshCreator.h"
#include "tests/board/BoardFixture.h"

#include "tests/support/CountingAllocator.h"

using testsupport::AllocationCount;

using AllocationTest = BoardFixture;

TEST_F(AllocationTest, JoinsAndRebuildsDoNotAllocateOnceGrown) {
    MakeBoard(32, 1);
    for (int x = 4; x < 28; ++x) board->SetDrowed(x, 10 + x % 3);
    Drain();
    auto* one = Spawn<OneMeshCreator>("one");
    one->Recalculate();
    Part()->VerticesAndTris();
    ASSERT_GT(Part()->JoinedTriangles().size(), 100u);

    long before = AllocationCount();
    ASSERT_GT(before, 0);  // the counter is live
    Part()->VerticesAndTris();
    one->VerticesAndTris();
    Cell(10, 10)->RefreshThis();  // a rebuilt cell reuses its node's lists
    Cell(10, 9)->RefreshThis();
    EXPECT_EQ(AllocationCount() - before, 0);
}
