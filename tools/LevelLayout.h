#pragma once
// Where a level's things are, measured from the running game: the board's
// cells, its corners on screen and the crowds with their cells and screen
// points. The report writes it, the grader's players and its model read it.
//
// Screen positions are pixels from the bottom-left corner, as the pointer
// takes them; board coordinates have x to the right and y up the screen.

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace burrow {

struct LayoutCrowd {
    std::string Kind;  ///< "player", "neutral", "enemy" or "boss"
    int Size = 0;      ///< characters, or the boss's health
    engine::GridPoint Cell;
    engine::Vec2 Screen;
    /// Mechanic flags of this crowd by name: "guard", "hunter".
    std::vector<std::string> Flags;
    /// A guard's pit radius in cells; 0 for a crowd that is no guard.
    float GuardRadius = 0;
};

/// A gate: its effect ("add", "double", "remove"), its amount and the cells it covers.
struct LayoutGate {
    std::string Effect;
    int Amount = 0;
    engine::GridPoint From, To;
};

struct LevelLayout {
    int Size = 0;  ///< cells per side
    /// The board's outer corners at the ground's top, in the order of the
    /// corners of cells (0,0), (N-1,0), (N-1,N-1), (0,N-1).
    std::array<engine::Vec2, 4> BoardCorners{};
    /// Row y = 0 .. N-1, character x from the left: '.' sand, '#' blocked,
    /// 'o' dug, '@' dug and blocked.
    std::vector<std::string> Cells;
    /// The player's crowd first, then the level's other crowds in routing
    /// order (ties go to the earlier one).
    std::vector<LayoutCrowd> Crowds;
    /// Names of the mechanics the level uses (none of the base rules count):
    /// "guard", "gate", "hunter", "digBudget".
    std::vector<std::string> Mechanics;
    std::vector<LayoutGate> Gates;
    /// Cells of sand the player's brush may dig; -1 for no limit.
    int DigBudget = -1;

    char At(int x, int y) const { return Cells[size_t(y)][size_t(x)]; }
    bool Blocked(int x, int y) const { char c = At(x, y); return c == '#' || c == '@'; }
    bool Dug(int x, int y) const { char c = At(x, y); return c == 'o' || c == '@'; }
};

/// The layout of the level now loaded, for a screen of width x height pixels;
/// false when the scene has no board, brush, camera or crowd controller yet.
/// Obstacle markers that block their cell shortly after the start count as
/// blocked already: the layout describes the level as it is played.
bool MeasureLayout(float width, float height, LevelLayout& out);

}  // namespace burrow
