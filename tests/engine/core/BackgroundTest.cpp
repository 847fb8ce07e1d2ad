// Background work gives way to the game's thread: it runs at the lowest
// priority, the caller's own priority stays as it was, and the result (or the
// work's exception) comes through the future.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/core/Background.h"

namespace {

int myPriority() { return getpriority(PRIO_PROCESS, id_t(gettid())); }

TEST(BackgroundTest, WorkGivesWayAndItsResultComesBack) {
    const int before = myPriority();
    auto work = engine::RunInBackground([] { return std::make_pair(myPriority(), gettid()); });
    auto [priority, thread] = work.get();
    EXPECT_EQ(priority, 10);
    EXPECT_NE(thread, gettid()) << "a thread of its own";
    EXPECT_EQ(myPriority(), before) << "the caller keeps its priority";

    auto failing = engine::RunInBackground([]() -> std::string { throw std::runtime_error("no level"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
}

}  // namespace
