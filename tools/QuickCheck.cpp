/*
 * Rebuilds a level's grid from its written board text and decides whether the level can be won.
 * WrittenLayout merges board data, border and boulders into one grid of cells; QuickCheck then
 * runs its tests from cheap to costly, stopping at the first failure with a reason in Why. The
 * order matters, because the flood and the plan search rely on the crowd checks before them.
 */
#include "tools/QuickCheck.h"

#include <cstdio>

#include "digging/BoardData.h"
#include "tools/GradeModel.h"
#include "tools/LevelGenerator.h"

namespace burrow {

using engine::GridPoint;

namespace {

// Formats that use fewer than three numbers ignore the rest; text beyond the buffer is cut off,
// not overrun.
std::string refused(const char* format, int a, int b = 0, int c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

engine::Result<LevelLayout> WrittenLayout(const LevelSketch& sketch, std::string_view boardText) {
    auto board = BoardData::Parse(boardText, "the sketch's board data");
    if (!board) return engine::Result<LevelLayout>::Fail(board.Error());
    const int n = board->Shape.AmountOnRow > 0 ? board->Shape.AmountOnRow : 64;
    // Crowds, gates and budget as the generator reads the sketch; the cells as
    // the written board data has them, which is what the game loads.
    LevelLayout l = SketchLayout(sketch);
    l.Size = n;
    l.Cells.assign(size_t(n), std::string(size_t(n), '.'));
    // Marks only add up: a flag already on the cell is kept, so a dug cell ('o') that is later
    // blocked becomes '@', and the order of the passes below does not change the result. Positions
    // off the board are dropped.
    auto mark = [&](int x, int y, bool dug, bool blocked) {
        if (x < 0 || y < 0 || x >= n || y >= n) return;
        char& c = l.Cells[size_t(y)][size_t(x)];
        dug = dug || c == 'o' || c == '@';
        blocked = blocked || c == '#' || c == '@';
        c = dug ? (blocked ? '@' : 'o') : (blocked ? '#' : '.');
    };
    // Pos runs column by column: with n = 64, Pos 133 is x = 2, y = 5. Cells is indexed the other
    // way, row first.
    for (const auto& r : board->DataList) mark(r.Pos / n, r.Pos % n, r.Drowed, r.Blocked);
    // The board blocks its outer ring itself; a boulder blocks its cell a
    // moment after the start, before anyone can dig.
    for (int i = 0; i < n; ++i) {
        mark(i, 0, false, true), mark(i, n - 1, false, true);
        mark(0, i, false, true), mark(n - 1, i, false, true);
    }
    for (const auto& b : sketch.Boulders) mark(b.X, b.Y, false, true);
    return l;
}

QuickVerdict QuickCheck(const LevelLayout& l) {
    QuickVerdict v;
    const int n = l.Size;
    if (l.Crowds.empty() || l.Crowds[0].Kind != "player") {
        v.Why = "the first crowd is not the player's";
        return v;
    }
    bool enemy = false;
    for (size_t i = 0; i < l.Crowds.size(); ++i) {
        const LayoutCrowd& c = l.Crowds[i];
        // Crowds must stand inside the blocked ring, 1 to 62 on a board of 64. This also keeps
        // every later seen[at(...)] lookup for a crowd within the array.
        if (c.Cell.x <= 0 || c.Cell.y <= 0 || c.Cell.x >= n - 1 || c.Cell.y >= n - 1) {
            v.Why = refused("crowd %d stands off the board at (%d, %d)", int(i), c.Cell.x, c.Cell.y);
            return v;
        }
        if (c.Size < 1) {
            v.Why = refused("crowd %d has %d characters", int(i), c.Size);
            return v;
        }
        if (i > 0 && c.Kind == "player") {
            v.Why = refused("crowd %d is a second player's crowd", int(i));
            return v;
        }
        enemy = enemy || c.Kind == "enemy" || c.Kind == "boss";
    }
    if (!enemy) {
        v.Why = "no enemy: a level of collectables alone is never won";
        return v;
    }
    // Digging goes through sand and dug ground, never rock: a flood from the
    // player's cell over side neighbours (a diagonal squeeze between two rocks
    // is no way through) must meet every crowd.
    std::vector<uint8_t> seen(size_t(n) * size_t(n), 0);
    std::vector<GridPoint> open{l.Crowds[0].Cell};
    auto at = [n](GridPoint p) { return size_t(p.y) * size_t(n) + size_t(p.x); };
    // The flood tests only the neighbours it steps to, so its starting cell needs its own test.
    if (l.Blocked(open[0].x, open[0].y)) {
        v.Why = "the player's crowd stands on rock";
        return v;
    }
    seen[at(open[0])] = 1;
    while (!open.empty()) {
        GridPoint p = open.back();
        open.pop_back();
        const GridPoint next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (GridPoint q : next) {
            if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n || seen[at(q)] || l.Blocked(q.x, q.y)) continue;
            // Marked when pushed, not when popped, so a cell enters the list at most once and the
            // loop ends.
            seen[at(q)] = 1;
            open.push_back(q);
        }
    }
    // Starts at 1 because the flood began at crowd 0. A crowd whose own cell is blocked is never
    // reached, so it is refused here too.
    for (size_t i = 1; i < l.Crowds.size(); ++i)
        if (!seen[at(l.Crowds[i].Cell)]) {
            v.Why = refused("crowd %d at (%d, %d) is walled off by rock", int(i), l.Crowds[i].Cell.x,
                            l.Crowds[i].Cell.y);
            return v;
        }
    LevelModel model(l);
    std::vector<Plan> plans = SearchPlans(model, 1);
    if (plans.empty() || !plans[0].Won) {
        v.Why = "no order of digging wins";
        return v;
    }
    // Set only after every test has passed; a refused verdict keeps its par values at -1 and Digs
    // empty.
    v.Ok = true;
    v.ParSurvivors = plans[0].Survivors;
    v.ParCells = plans[0].Cells;
    v.Digs = plans[0].Digs;
    return v;
}

// Board text that does not parse becomes a refusal carrying the parser's error, so callers have a
// single result to look at.
QuickVerdict QuickCheck(const LevelSketch& sketch, std::string_view boardText) {
    auto layout = WrittenLayout(sketch, boardText);
    if (!layout) {
        QuickVerdict v;
        v.Why = layout.Error();
        return v;
    }
    return QuickCheck(layout.Value());
}

}  // namespace burrow
