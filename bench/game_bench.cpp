// Game/Autoplay/<level>: the running game over an autoplayed level, frame by
// frame. Reports the median and p99 of the simulation alone and, for the
// `render` variants, of whole frames drawn offscreen at 720 x 1280. Also
// Game/FirstFrame: from an empty process state to the first frame drawn.
// Game/DigFrames/<level>: the frames of an autoplayed level that rebuilt
// navigation tiles (the digging frames), their simulation time as median, p99
// and max. Game/Load/<level>: from HeadlessGame::Start to the end of the first
// frame after the board's loading wait has called back (the level is loaded
// and the crowds have been handed to their characters); Game/Load/list100/<level>
// the same with the level list padded to 100 templates. Both count the CPU time
// of the benchmark's thread (BenchClock.h), which a busy machine does not inflate.
// Game/Load/endless/<level>: Game/Load on a level past the list, built at the load.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include "app/Game.h"
#include "bench/BenchClock.h"
#include "bench/BenchGame.h"
#include "bench/BenchGpu.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavSurface.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "flow/GameManager.h"

namespace {

using clock_type = std::chrono::steady_clock;

burrow::Options levelOptions(int level, const std::string& dataDir) {
    return BenchAutoplayOptions(level, dataDir, 20000);
}

void autoplayLevel(benchmark::State& state, bool render) {
    engine::Log::SetConsole(false);
    const int level = int(state.range(0));
    std::vector<double> sim, whole;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = BenchFreshDataDir();
        auto game = burrow::HeadlessGame::Start(levelOptions(level, dir));
        if (!game) {
            state.SkipWithError("level did not start");
            break;
        }
        BenchGpu gpu;
        std::unique_ptr<engine::SceneRenderer> view;
        if (render) {
            if (!gpu.Open(state)) break;
            view = std::make_unique<engine::SceneRenderer>(*gpu.Draw);
            game.Value()->GetScene().RenderHook = [&] {
                view->Draw(game.Value()->GetScene());
                gpu.Target->Finish();
            };
        }
        state.ResumeTiming();
        for (;;) {
            auto t0 = clock_type::now();
            bool more = game.Value()->Step();
            double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
            (render ? whole : sim).push_back(ms);
            ++frames;
            if (!more) break;
        }
        state.PauseTiming();
        game.Value()->GetScene().RenderHook = nullptr;
        game.Value().reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    auto& v = render ? whole : sim;
    state.counters["frames"] = double(frames) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["median_ms"] = BenchPercentile(v, 0.5);
    state.counters["p99_ms"] = BenchPercentile(v, 0.99);
}

void BM_Autoplay(benchmark::State& s) { autoplayLevel(s, false); }
void BM_AutoplayRendered(benchmark::State& s) { autoplayLevel(s, true); }

void BM_FirstFrame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    for (auto _ : state) {
        std::string dir = BenchFreshDataDir();
        BenchGpu gpu;
        if (!gpu.Open(state)) break;
        auto game = burrow::HeadlessGame::Start(levelOptions(0, dir));
        if (!game) {
            state.SkipWithError("could not start");
            break;
        }
        engine::SceneRenderer view(*gpu.Draw);
        game.Value()->GetScene().RenderHook = [&] { view.Draw(game.Value()->GetScene()); };
        game.Value()->Step();
        gpu.Target->Finish();
        state.PauseTiming();
        game.Value()->GetScene().RenderHook = nullptr;
        game.Value().reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
}

// The level's surface: the one woken last (a scene search each frame would cost more than the frame).
uint64_t tilesBuilt() {
    engine::NavSurface* s = engine::NavSurface::Current();
    return s ? s->TotalTilesBuilt() : 0;
}

void BM_DigFrames(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const int level = int(state.range(0));
    std::vector<double> dig;
    long frames = 0;
    std::string outcome;
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = BenchFreshDataDir();
        auto game = burrow::HeadlessGame::Start(levelOptions(level, dir));
        if (!game) {
            state.SkipWithError("level did not start");
            break;
        }
        state.ResumeTiming();
        for (;;) {
            uint64_t before = tilesBuilt();
            double t0 = BenchThreadSeconds();
            bool more = game.Value()->Step();
            double ms = (BenchThreadSeconds() - t0) * 1e3;
            if (tilesBuilt() != before) dig.push_back(ms);
            ++frames;
            if (!more) break;
        }
        state.PauseTiming();
        game.Value().reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["dig_frames"] = double(dig.size()) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["median_ms"] = BenchPercentile(dig, 0.5);
    state.counters["p99_ms"] = BenchPercentile(dig, 0.99);
    state.counters["max_ms"] = dig.empty() ? 0 : *std::max_element(dig.begin(), dig.end());
}

void loadLevel(benchmark::State& state, int level) {
    engine::Log::SetConsole(false);
    long frames = 0;
    double fastest = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = BenchFreshDataDir();
        bool loaded = false;
        state.ResumeTiming();
        const double t0 = BenchThreadSeconds();
        auto game = burrow::HeadlessGame::Start(levelOptions(level, dir));
        if (!game || !GameManager::Instance) {
            state.SkipWithError("level did not start");
            break;
        }
        GameManager::Instance->GameWasLoaded.AddListener([&loaded] { loaded = true; });
        // Up to the frame in which the wait calls back, then one frame more.
        bool more = true;
        while (more && !loaded) more = game.Value()->Step(), ++frames;
        if (more) game.Value()->Step(), ++frames;
        const double took = BenchThreadSeconds() - t0;
        state.SetIterationTime(took);
        fastest = std::min(fastest, took);
        state.PauseTiming();
        if (!loaded) {
            state.SkipWithError("the loading wait never ended");
            break;
        }
        game.Value().reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames) / double(std::max<int64_t>(1, state.iterations()));
    // The fastest of the runs: what the load costs when nothing else gets in the way.
    state.counters["min_ms"] = fastest * 1e3;
}

void BM_Load(benchmark::State& state) { loadLevel(state, int(state.range(0))); }

// The shipped content with the main scene's level list padded to 100 entries
// by copies of the shipped templates under names of their own, so that each
// is a file to read; everything else is linked in unchanged.
class LongListContent {
public:
    explicit LongListContent(int entries) {
        namespace fs = std::filesystem;
        const fs::path from = BURROW_CONTENT_DIR;
        dir = fs::temp_directory_path() / ("burrow-bench-list-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        auto linkAll = [](const fs::path& src, const fs::path& dst, std::initializer_list<const char*> except) {
            fs::create_directories(dst);
            for (auto& e : fs::directory_iterator(src))
                if (std::find(except.begin(), except.end(), e.path().filename().string()) == except.end())
                    fs::create_symlink(e.path(), dst / e.path().filename());
        };
        linkAll(from, dir, {"scenes", "templates"});
        linkAll(from / "scenes", dir / "scenes", {"main.json"});
        linkAll(from / "templates", dir / "templates", {"levels"});
        linkAll(from / "templates/levels", dir / "templates/levels", {});
        std::ifstream in(from / "scenes/main.json", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> shipped;
        for (size_t at = text.find("\"@levels/"); at != std::string::npos; at = text.find("\"@levels/", at + 1))
            shipped.push_back(text.substr(at + 9, text.find('"', at + 1) - at - 9));
        if (shipped.empty()) return;
        const std::string last = "\"@levels/" + shipped.back() + "\"";
        std::string more;
        for (int i = int(shipped.size()); i < entries; ++i) {
            std::string name = "pad" + std::to_string(i);
            fs::copy_file(from / "templates/levels" / (shipped[size_t(i) % shipped.size()] + ".json"),
                          dir / "templates/levels" / (name + ".json"));
            more += ", \"@levels/" + name + "\"";
        }
        text.insert(text.rfind(last) + last.size(), more);
        std::ofstream(dir / "scenes/main.json", std::ios::binary) << text;
        ok = true;
    }
    ~LongListContent() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    bool ok = false;
};

// Game/Load/list100/<level>: the same load with 100 templates listed.
void BM_LoadLongList(benchmark::State& state) {
    LongListContent content(100);
    if (!content.ok) {
        state.SkipWithError("no level list in the main scene");
        return;
    }
    ::setenv("BURROW_CONTENT", content.dir.c_str(), 1);
    loadLevel(state, int(state.range(0)));
    ::unsetenv("BURROW_CONTENT");
}

}  // namespace

BENCHMARK(BM_DigFrames)->Name("Game/DigFrames")->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
// Levels 1-10, and 50 and 100 from the later worlds.
BENCHMARK(BM_Load)
    ->Name("Game/Load")
    ->DenseRange(0, 9)
    ->Arg(49)
    ->Arg(99)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A cold start on a level past the list: the level is built at the load.
BENCHMARK(BM_Load)
    ->Name("Game/Load/endless")
    ->Arg(150)
    ->Arg(1000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongList)
    ->Name("Game/Load/list100")
    ->Arg(0)
    ->Arg(49)
    ->Arg(99)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autoplay)->Name("Game/Autoplay")->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoplayRendered)
    ->Name("Game/Autoplay/render")
    ->Arg(0)
    ->Arg(4)
    ->Arg(9)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Name("Game/FirstFrame")->Iterations(3)->Unit(benchmark::kMillisecond);

// Game/ColdLoad/<level>: Game/Load in a fresh process each time, the first
// load that process makes (nothing warm: code pages, allocator, static tables,
// the content read from disk). Median of ten child processes of
// burrow-coldload, which inherit this process's pinned core.
namespace {

void BM_ColdLoad(benchmark::State& state) {
    const int level = int(state.range(0));
    std::vector<double> runs;
    for (auto _ : state) {
        runs.clear();
        for (int i = 0; i < 10; ++i) {
            std::string dir = BenchFreshDataDir();
            std::string cmd = std::string("'") + BURROW_COLDLOAD_BINARY + "' " + std::to_string(level) + " '" + dir +
                              "' 2>/dev/null";
            FILE* out = ::popen(cmd.c_str(), "r");
            double ms = -1;
            if (out) {
                if (std::fscanf(out, "load_ms %lf", &ms) != 1) ms = -1;
                if (::pclose(out) != 0) ms = -1;
            }
            std::filesystem::remove_all(dir);
            if (ms < 0) {
                state.SkipWithError("burrow-coldload failed");
                return;
            }
            runs.push_back(ms);
        }
        state.SetIterationTime(BenchPercentile(runs, 0.5) * 1e-3);
    }
    state.counters["median_ms"] = BenchPercentile(runs, 0.5);
    state.counters["min_ms"] = *std::min_element(runs.begin(), runs.end());
    state.counters["max_ms"] = *std::max_element(runs.begin(), runs.end());
}

}  // namespace

BENCHMARK(BM_ColdLoad)
    ->Name("Game/ColdLoad")
    ->Arg(0)
    ->Arg(4)
    ->Arg(9)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
