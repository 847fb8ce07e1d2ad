#pragma once
// Tests that draw need an offscreen GPU (Mesa's software one will do). Run by
// hand on a machine without one they skip; ./test sets BURROW_REQUIRE_GPU=1,
// and there a missing GPU fails the test, so a broken driver set-up cannot
// pass as a green run with the drawing tests quietly left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testsupport {
inline bool GpuRequired() {
    const char* v = std::getenv("BURROW_REQUIRE_GPU");
    return v && *v && std::string_view(v) != "0";
}
}  // namespace testsupport

// Leaves the test (or its SetUp): a failure under ./test, a skip otherwise.
#define BURROW_NO_GPU(why)                                                                      \
    do {                                                                                        \
        if (testsupport::GpuRequired()) GTEST_FAIL() << "no offscreen GPU (required): " << why; \
        GTEST_SKIP() << "no offscreen GPU: " << why;                                            \
    } while (0)
