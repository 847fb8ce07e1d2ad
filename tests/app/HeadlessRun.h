#pragma once
// The options of a whole headless run in a test: level index `level` at seed
// 3, the seed the levels' autoplay outcomes are checked at, with the player's
// data in `dir` (a TempDir's fresh folder). The caller adds who plays (the
// bot or an input file) and anything else the run needs.
#include <filesystem>

#include "app/Cli.h"

namespace apptest {

inline burrow::Options HeadlessRun(int level, const std::filesystem::path& dir) {
    burrow::Options o;
    o.Headless = true;
    o.Level = level;
    o.Seed = 3;
    o.DataDir = dir.string();
    return o;
}

}  // namespace apptest
