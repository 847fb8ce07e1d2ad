#pragma once
// A level as its author thinks of it: crowds in pits, pre-cut channels, rock,
// boulders, gates and a dig budget on the 64 x 64 board. The writer turns a
// sketch into the level's template and board data; the generator makes
// sketches from a seed. Board coordinates: x to the right of the screen, y up
// the screen (world z); cell (x, y) is centred on world (x, 0, y).

#include <cstdint>
#include <string>
#include <vector>

namespace burrow {

struct SketchCrowd {
    enum Kind { Base, Collect, Enemy, Boss } Kind = Collect;
    int X = 0, Y = 0;
    int Count = 0;          ///< characters, or the boss's health. [Limit: >= 1]
    float GuardRadius = 0;  ///< cells; 0: not a guard
    bool Hunter = false;
};

struct SketchCell {
    int X = 0, Y = 0;
};

struct SketchRect {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  ///< inclusive
};

struct SketchGate {
    std::string Effect;  ///< "Add", "Double" or "Remove"
    int Amount = 0;
    SketchCell From, To;  ///< inclusive corners, over sand
};

struct LevelSketch {
    /// The first is the player's base; the rest in the order of
    /// BaseCellController.AnotherCells (routing ties go to the earlier one).
    std::vector<SketchCrowd> Crowds;
    std::vector<std::vector<SketchCell>> Channels;  ///< polylines dug before play
    std::vector<SketchRect> Rock;
    std::vector<SketchCell> Boulders;
    std::vector<SketchGate> Gates;
    int DigBudget = -1;  ///< sand cells the player may dig; -1: no limit
    /// The tutorial hand's stroke, board cells in drawing order; empty: the
    /// level shows no drawn stroke (the grader's planner supplies it).
    std::vector<SketchCell> HintStroke;
    /// The grader's best play, for the stars: cells dug and survivors; -1:
    /// not graded yet (the level shows no par).
    int ParCells = -1, ParSurvivors = -1;
};

}  // namespace burrow
