#include "app/Game.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace burrow {

int RunGame(const Options& options) {
    engine::Random::Seed(options.Seed);
    engine::Scene scene;
    const float step = 1.f / 60.f;
    for (long f = 0; f < options.Frames; ++f) scene.Frame(step);
    return 0;
}

int RunSubcommand(const Options& options) {
    std::fprintf(stderr, "burrow: '%s' is not available in this build yet\n", options.Subcommand[0].c_str());
    return 2;
}

}  // namespace burrow
