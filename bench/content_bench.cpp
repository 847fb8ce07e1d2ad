// Content/ParseBoardData/64MB: the largest board data file a level may carry
// (64 MB of records, each with all three fields, dug and blocked mixed), read
// through the board data reader into a BoardData.
// Content/ParseBoardData/Map/1024: the largest map form (1,024 rows of 1,024
// characters, a third of them marked).
// Content/ParseBoardData/ManyKeys/100000: a record with 100,000 keys (1.2 MB),
// refused at its first unknown key.
#include <benchmark/benchmark.h>

#include <string>

#include "digging/BoardData.h"
#include "digging/BoardDataFormat.h"

namespace {

std::string LargestRecordsFile() {
    const size_t limit = BoardDataLimits{}.MaxFileBytes;
    std::string text = "{\"AmountOnRow\": 1024, \"records\": [\n";
    const std::string tail = "\n]}\n";
    for (int i = 0;; ++i) {
        std::string r = std::string(i ? ",\n" : "") + "{\"Pos\": " + std::to_string(i % (1024 * 1024)) +
                        ", \"Drowed\": " + (i % 3 ? "false" : "true") + ", \"Blocked\": " + (i % 7 ? "false" : "true") +
                        "}";
        if (text.size() + r.size() + tail.size() > limit) break;
        text += r;
    }
    return text + tail;
}

std::string LargestMapFile() {
    std::string text = "{\"map\": [\n";
    for (int x = 0; x < 1024; ++x) {
        text += x ? ",\n\"" : "\"";
        for (int y = 0; y < 1024; ++y) text += "o.#.@."[(x * 7 + y * 3) % 6];
        text += '"';
    }
    return text + "\n]}\n";
}

void ParseLargest(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto r = BoardData::Parse(text, "bench.json");
        if (!r) state.SkipWithError(r.Error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void ParseRecords64MB(benchmark::State& state) {
    static const std::string text = LargestRecordsFile();
    ParseLargest(state, text);
}
BENCHMARK(ParseRecords64MB)->Name("Content/ParseBoardData/64MB")->Unit(benchmark::kMillisecond)->Iterations(3);

void ParseMap1024(benchmark::State& state) {
    static const std::string text = LargestMapFile();
    ParseLargest(state, text);
}
BENCHMARK(ParseMap1024)->Name("Content/ParseBoardData/Map/1024")->Unit(benchmark::kMillisecond);

void ManyKeys(benchmark::State& state) {
    std::string text = "{\"records\": [{\"Pos\": 1";
    for (int i = 0; i < state.range(0); ++i) text += ", \"k" + std::to_string(i) + "\": 1";
    text += "}]}";
    for (auto _ : state) {
        auto r = BoardData::Parse(text, "bench.json");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ManyKeys)->Name("Content/ParseBoardData/ManyKeys")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
