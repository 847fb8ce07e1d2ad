#pragma once
// The time the benchmark's own thread spent on the CPU. Other work on the same
// core (a busy build machine) stops the wall clock's figures from meaning much;
// this one counts only what the measured code cost.
#include <time.h>

inline double BenchThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
