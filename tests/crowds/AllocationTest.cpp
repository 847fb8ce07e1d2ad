// The routing loop searches every frame while the crowd waits for a channel:
// once its lists have grown, the search and the waiting frames allocate nothing.
// Counted with a replaced global operator new.
#include "tests/crowds/CrowdFixture.h"

#include "tests/support/CountingAllocator.h"

using testsupport::AllocationCount;

using namespace engine;
using crowdtest::CrowdFixture;

namespace {

using AllocationTest = CrowdFixture;

TEST_F(AllocationTest, RoutingSearchWhileWaitingForAChannelDoesNotAllocate) {
    MakeSurface();
    Dig(0, 0, 8, 8);
    auto mine = MakeCrowd({4, 0, 4}, 5);
    auto* base = MakeCell(CharacterType::Player, {4, 0, 4}, mine);
    std::vector<CharacterCell*> others;
    for (int i = 0; i < 20; ++i) {
        float x = 20.f + 6.f * float(i % 5), z = 6.f * float(i / 5);
        Dig(x - 2, z - 2, x + 2, z + 2);  // pits that no channel joins yet
        others.push_back(MakeCell(CharacterType::Collectable, {x, 0, z}, {}));
    }
    MakeControllers(base, others);
    Flow.Game->GameIsLoaded();
    Frames(10);  // working lists grow
    std::vector<CharacterCell*> found;
    found.reserve(20);
    Routing->AdmisibleCell(found);
    ASSERT_TRUE(found.empty());

    long before = AllocationCount();
    ASSERT_GT(before, 0);  // the counter is live
    for (int i = 0; i < 5; ++i) {
        Routing->AdmisibleCell(found);
        Routing->GetNearestCell(found, mine[0].Controller->Position());
    }
    EXPECT_EQ(AllocationCount() - before, 0) << "the search";
    before = AllocationCount();
    Frames(10);
    EXPECT_EQ(AllocationCount() - before, 0) << "waiting frames of the routing loop";
    EXPECT_EQ(base->curentStatus, CharacterCell::CurentStatus::Free);
}

}  // namespace
