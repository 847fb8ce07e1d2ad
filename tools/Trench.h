#pragma once
// Trenches on a snapshot of the board: the grader's players plan their
// strokes with it on the live board, and its model of the level digs the
// same trenches on its own copy, so that the two agree on what a plan digs.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace burrow {

/// A board snapshot: flat index x * N + y, as the board's own cells.
struct DigGrid {
    enum Cell : uint8_t { Sand = 0, Rock = 1, Dug = 2 };
    int N = 0;
    std::vector<uint8_t> Cells;

    bool Inside(engine::GridPoint p) const { return p.x >= 0 && p.y >= 0 && p.x < N && p.y < N; }
    size_t Index(engine::GridPoint p) const { return size_t(p.x) * size_t(N) + size_t(p.y); }
    engine::GridPoint Point(size_t i) const { return {int(i / size_t(N)), int(i % size_t(N))}; }
    bool IsDug(engine::GridPoint p) const { return Inside(p) && Cells[Index(p)] == Dug; }
    bool IsRock(engine::GridPoint p) const { return !Inside(p) || Cells[Index(p)] == Rock; }

    /// Marks every dug cell joined to p through dug cells (8 neighbours: a
    /// diagonal touch may already let a character through) with mark.
    void Flood(engine::GridPoint p, std::vector<uint8_t>& out, uint8_t mark = 1) const;
    /// Digs the brush's disc (3 x 3 cells) around every point of path;
    /// returns how many sand cells turned dug.
    int Dig(const std::vector<engine::GridPoint>& path);
};

/// How close (in cells, either axis) a trench's centre line may come to the
/// dug ground of a crowd it must not reach yet: the brush cuts one cell to
/// each side, and two cells of sand keep the channels apart.
constexpr int kTrenchKeepOut = 4;

/// The cheapest centre line from the dug cells marked in from to a cell next
/// to one marked in goal (reusing dug ground is cheap, sand costs more, rock
/// cannot be dug), never through a cell marked in forbidden. Empty when there
/// is none; else it starts on a cell of from and ends on a cell of goal.
std::vector<engine::GridPoint> FindTrench(const DigGrid& grid, const std::vector<uint8_t>& from,
                                          const std::vector<uint8_t>& goal, const std::vector<uint8_t>& forbidden);

/// Marks the cells a trench's centre line must keep off so that the brush's
/// disc does not touch the rectangle of cells from..to (a gate to pass by).
void KeepOffCells(const DigGrid& grid, engine::GridPoint from, engine::GridPoint to, std::vector<uint8_t>& out);

/// Marks every cell within kTrenchKeepOut of a cell marked in dug.
void SpreadKeepOut(const DigGrid& grid, const std::vector<uint8_t>& dug, std::vector<uint8_t>& out);

}  // namespace burrow
