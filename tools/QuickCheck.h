#pragma once
// A check of a level sketch quick enough for a phone, made without the
// engine: every crowd can be dug to (its cell joins the player's through sand;
// rock blocks), and some order of digging wins on the grader's model of the
// level (LevelModel: the routing and fight rules played out as numbers). The
// best winning order gives the level its par for the stars.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "tools/LevelLayout.h"
#include "tools/LevelSketch.h"

namespace burrow {

struct QuickVerdict {
    bool Ok = false;
    std::string Why;        ///< what fails, one sentence; empty when Ok
    int ParSurvivors = -1;  ///< the best plan's survivors, -1 when none wins
    int ParCells = -1;      ///< and the sand cells it digs
    std::vector<int> Digs;  ///< the best plan: crowds (sketch indices) to dig to, in order
};

/// The level as the model reads it, as it was written: the cells of the
/// board data (the writer's board text for the sketch) with the border ring
/// and the boulders blocked, and the sketch's crowds, gates and dig budget.
/// Screen positions are left out: the model does not read them.
engine::Result<LevelLayout> WrittenLayout(const LevelSketch& sketch, std::string_view boardText);

/// Accepts or refuses a level: a player's crowd first, an enemy to beat,
/// every crowd on the board reachable, an order of digging that wins.
QuickVerdict QuickCheck(const LevelLayout& layout);

/// The same for a sketch and its board text.
QuickVerdict QuickCheck(const LevelSketch& sketch, std::string_view boardText);

}  // namespace burrow
