// burrow-coldload LEVEL DATA_DIR: a fresh process's first level load, timed as
// Game/Load times it (from HeadlessGame::Start to the end of the first frame
// after the loading wait called back, this thread's CPU time). Prints
// "load_ms X" and exits; Game/ColdLoad runs it in child processes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Game.h"
#include "bench/BenchClock.h"
#include "bench/BenchGame.h"
#include "engine/core/Log.h"
#include "flow/GameManager.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: burrow-coldload LEVEL DATA_DIR\n");
        return 2;
    }
    engine::Log::SetConsole(false);
    const int level = std::atoi(argv[1]);
    bool loaded = false;
    const double t0 = BenchThreadSeconds();
    auto game = burrow::HeadlessGame::Start(BenchAutoplayOptions(level, argv[2], 20000));
    if (!game || !GameManager::Instance) {
        std::fprintf(stderr, "level %d did not start\n", level);
        return 1;
    }
    GameManager::Instance->GameWasLoaded.AddListener([&loaded] { loaded = true; });
    bool more = true;
    while (more && !loaded) more = game.Value()->Step();
    if (more) game.Value()->Step();
    const double took = BenchThreadSeconds() - t0;
    if (!loaded) {
        std::fprintf(stderr, "level %d: the loading wait never ended\n", level);
        return 1;
    }
    std::printf("load_ms %.4f\n", took * 1e3);
    return 0;
}
