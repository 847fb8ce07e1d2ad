// Grading one level with the default players (planner, rule, greedy, digAll
// and 20 casual runs), every run on one job: the CPU time it costs, children
// included. Run pinned to one core (taskset -c N) when comparing.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <sstream>
#include <string>

#include "app/LevelsCommand.h"

namespace {

double cpuSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

void Grade(benchmark::State& state) {
    burrow::SetGradeBinary(BURROW_GAME_BINARY);
    const std::string level = std::to_string(state.range(0));
    double cpu = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        double before = cpuSeconds();
        int rc = burrow::RunLevelsCommand({"grade", "--level", level, "--jobs", "1"}, out, err);
        cpu += cpuSeconds() - before;
        if (rc == 2) state.SkipWithError(err.str().c_str());
    }
    state.counters["cpuSeconds"] = benchmark::Counter(cpu / double(state.iterations()));
}

}  // namespace

BENCHMARK(Grade)->Name("Levels/Grade")->DenseRange(0, 9)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
