// A thread that gives way to the game's: it alone moves to the idle
// scheduling class, the game thread stays as it was.
#include <gtest/gtest.h>

#include <thread>

#include <sched.h>

#include "engine/core/Background.h"

namespace {

int myPolicy() { return sched_getscheduler(0); }

TEST(BackgroundTest, OnlyTheCallingThreadGivesWay) {
    const int before = myPolicy();
    int worker = before;
    std::thread t([&] {
        engine::GiveWayToFrames();
        worker = myPolicy();
    });
    t.join();
    EXPECT_EQ(worker, SCHED_IDLE);
    EXPECT_EQ(myPolicy(), before) << "the game's thread keeps its place";
}

}  // namespace
