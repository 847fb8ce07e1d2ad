// Once a scene is built and running, a frame of component steps and waiting
// routines allocates nothing.
#include "tests/support/CountingAllocator.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
class Busy : public Component {
    BURROW_COMPONENT(Busy)
public:
    int Ticks = 0;
    Routine everyFrame() {
        for (;;) co_await NextFrame{};
    }
    Routine everyTenth() {
        for (;;) co_await WaitSeconds{0.1f};
    }
    Routine atFrameEnd() {
        for (;;) co_await EndOfFrame{};
    }
    Routine physics() {
        for (;;) co_await NextPhysicsStep{};
    }

protected:
    void Update() override { ++Ticks; }
    void FixedUpdate() override { ++Ticks; }
    void LateUpdate() override { ++Ticks; }
};
}  // namespace

BURROW_REGISTER(Busy) {}

using AllocationTest = testsupport::SceneFixture;

TEST_F(AllocationTest, SteppingABuiltSceneAllocatesNothing) {
    for (int i = 0; i < 200; ++i) {
        auto* b = Spawn<Busy>();
        b->StartRoutine(b->everyFrame());
        b->StartRoutine(b->everyTenth());
        b->StartRoutine(b->atFrameEnd());
        b->StartRoutine(b->physics());
    }
    Frames(30);  // started, and every list has grown to its size
    long before = testsupport::AllocationCount();
    Frames(120);
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
}
