// Timed routines and delayed calls.
#include <string>
#include <vector>

#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
class Waiter : public Component {
    BURROW_COMPONENT(Waiter)
public:
    std::vector<std::string> Log;
    int Steps = 0;

    Routine counting(float seconds) {
        Log.push_back("first");
        co_await WaitSeconds{seconds};
        Log.push_back("after-game");
    }
    Routine realCounting(float seconds) {
        co_await WaitRealSeconds{seconds};
        Log.push_back("after-real");
    }
    // Stopping does not cut off the step that is running: the body goes on to its next co_await
    // and is never resumed from there.
    Routine stopsItself() {
        Log.push_back("before");
        StopAllRoutines();
        Log.push_back("still-running-this-step");
        co_await NextFrame{};
        Log.push_back("never");
    }
    // Counts the first step as well, which runs inside StartRoutine, so Steps is 1 before any
    // frame has passed.
    Routine forever() {
        for (;;) {
            ++Steps;
            co_await NextFrame{};
        }
    }
    // The tag is taken by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle after the first wait.
    Routine tagged(std::string tag, float s) {
        co_await WaitSeconds{s};
        Log.push_back(tag);
    }
    void CallA() { Log.push_back("callA"); }
    void CallB() { Log.push_back("callB"); }
};
}  // namespace

BURROW_REGISTER(Waiter) {}

using RoutineTest = testsupport::SceneFixture;

TEST_F(RoutineTest, FirstStepRunsInsideStart) {
    auto* w = Spawn<Waiter>();
    w->StartRoutine(w->counting(0.4f));
    EXPECT_EQ(w->Log, std::vector<std::string>{"first"});
}

// Both waits last 0.4 s, but while the scale is zero only the real-time one moves on.
TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZero) {
    auto* w = Spawn<Waiter>();
    w->StartRoutine(w->counting(0.4f));
    w->StartRoutine(w->realCounting(0.4f));
    Time::SetTimeScale(0);
    RunFor(1.0f);
    EXPECT_EQ(w->Log, (std::vector<std::string>{"first", "after-real"}));
    Time::SetTimeScale(1);
    // The second spent at scale zero counts for nothing: 0.38 s of game time is still too short,
    // and 0.42 s in total is enough.
    RunFor(0.38f);
    EXPECT_EQ(w->Log.size(), 2u);
    RunFor(0.04f);
    EXPECT_EQ(w->Log.back(), "after-game");
}

// Six frames of 1/60 s make 0.1 s only up to float rounding, and that rounding must not push the
// wait into a seventh frame.
TEST_F(RoutineTest, WaitOfTenthSecondTakesSixFramesAtSixtyFps) {
    auto* w = Spawn<Waiter>();
    w->StartRoutine(w->tagged("done", 0.1f));
    Frames(5);
    EXPECT_TRUE(w->Log.empty());
    Frame();
    EXPECT_EQ(w->Log, std::vector<std::string>{"done"});
}

// At 1/60 s per frame, r2 (0.01 s) is due in frame 1, callB (0.02 s) in frame 2, and r1 and callA
// (both 0.05 s) in frame 3. The tie goes to the one scheduled first, across routines and calls
// alike.
TEST_F(RoutineTest, DueRoutinesAndCallsRunInSchedulingOrder) {
    auto* w = Spawn<Waiter>();
    w->StartRoutine(w->tagged("r1", 0.05f));
    w->Invoke(&Waiter::CallA, 0.05f);
    w->StartRoutine(w->tagged("r2", 0.01f));
    w->Invoke(&Waiter::CallB, 0.02f);
    Frames(4);
    EXPECT_EQ(w->Log, (std::vector<std::string>{"r2", "callB", "r1", "callA"}));
}

TEST_F(RoutineTest, StoppingFromInsideEndsAtTheNextWait) {
    auto* w = Spawn<Waiter>();
    w->StartRoutine(w->stopsItself());
    Frames(3);
    EXPECT_EQ(w->Log, (std::vector<std::string>{"before", "still-running-this-step"}));
    // The stopped routine must also leave the count, not merely stay silent.
    EXPECT_EQ(w->RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, RoutinesEndWithTheirComponent) {
    auto* w = Spawn<Waiter>();
    auto* other = Spawn<Waiter>();
    w->StartRoutine(w->forever());
    other->StartRoutine(other->forever());
    Frames(2);
    int steps = other->Steps;
    scene->Destroy(w->gameObject());
    Frames(3);
    // Only the other component's routine is still waiting, so the destroyed one has left the
    // scene's list, and the survivor has not missed a frame.
    EXPECT_EQ(scene->WaitingRoutineCount(), 1u);
    EXPECT_EQ(other->Steps, steps + 3);
}

TEST_F(RoutineTest, DelayedCallSurvivesUntilItRunsAndSkipsWhenGone) {
    auto* w = Spawn<Waiter>();
    w->Invoke(&Waiter::CallA, 1.5f);
    RunFor(1.4f);
    EXPECT_TRUE(w->Log.empty());
    RunFor(0.2f);
    EXPECT_EQ(w->Log, std::vector<std::string>{"callA"});

    // The call is still pending when its component is destroyed, and falls due well after the
    // release.
    auto* gone = Spawn<Waiter>();
    gone->Invoke(&Waiter::CallA, 0.1f);
    scene->Destroy(gone->gameObject());
    RunFor(0.5f);  // must not touch the released component
    w->Invoke(&Waiter::CallB, 0.1f);
    // Cancelled before it is due, so the log still holds only the earlier "callA".
    w->CancelInvoke();
    RunFor(0.5f);
    EXPECT_EQ(w->Log.size(), 1u);
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
    auto* w = Spawn<Waiter>();
    RoutineId a = w->StartRoutine(w->forever());
    w->StartRoutine(w->tagged("kept", 0.05f));
    w->StopRoutine(a);
    w->StopRoutine(a);  // twice is harmless
    Frames(5);
    // The single step ran inside StartRoutine; the routine was stopped before any frame could
    // resume it. The second stop with the same id must not hit the other routine either.
    EXPECT_EQ(w->Steps, 1);
    EXPECT_EQ(w->Log, std::vector<std::string>{"kept"});
}
