// Once a scene is built and running, a frame of component steps and waiting
// routines allocates nothing.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/SceneFixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
    long before = allocations.load();
    Frames(120);
    EXPECT_EQ(allocations.load() - before, 0);
}
