/*
 * Plans and digs trenches on a DigGrid, passing information between steps as byte maps with one
 * entry per cell, indexed like Cells. Flood, KeepOffCells and SpreadKeepOut add marks to such maps
 * without clearing earlier ones, so several calls can build up one map. FindTrench reads three
 * maps (start, goal, forbidden) and returns a centre line of cells, which Dig can widen into a
 * trench. Only Dig changes the grid, so a flood or search made before it describes the old ground.
 */
#include "tools/Trench.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <queue>

namespace burrow {

using engine::GridPoint;

void DigGrid::Flood(GridPoint p, std::vector<uint8_t>& out, uint8_t mark) const {
    out.resize(Cells.size(), 0);
    // A start cell that already carries this mark ends the call, so flooding from several points
    // of one region walks it once. A different mark overwrites the old one.
    if (!IsDug(p) || out[Index(p)] == mark) return;
    // Marked when pushed, so that no cell is pushed twice.
    thread_local std::vector<int> stack;
    stack.clear();
    out[Index(p)] = mark;
    stack.push_back(int(Index(p)));
    while (!stack.empty()) {
        size_t i = size_t(stack.back());
        stack.pop_back();
        int x = int(i) / N, y = int(i) % N;
        for (int dx = -1; dx <= 1; ++dx) {
            int qx = x + dx;
            if (qx < 0 || qx >= N) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                // Each axis is checked before the flat index is formed: with N = 10, x = 3 and y =
                // -1 would give 29, which is the cell (2, 9).
                int qy = y + dy;
                if (qy < 0 || qy >= N) continue;
                size_t j = size_t(qx) * size_t(N) + size_t(qy);
                if (Cells[j] != Dug || out[j] == mark) continue;
                out[j] = mark;
                stack.push_back(int(j));
            }
        }
    }
}

int DigGrid::Dig(const std::vector<GridPoint>& path) {
    int turned = 0;
    for (GridPoint p : path)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                GridPoint q{p.x + dx, p.y + dy};
                // A cell counts only while it is still sand, so overlapping discs are not counted
                // twice: two side-by-side points on open sand give 9 + 3 = 12.
                if (!Inside(q) || Cells[Index(q)] != Sand) continue;
                Cells[Index(q)] = Dug;
                ++turned;
            }
    return turned;
}

void KeepOffCells(const DigGrid& grid, GridPoint from, GridPoint to, std::vector<uint8_t>& out) {
    out.resize(grid.Cells.size(), 0);
    // The disc reaches one cell to each side of the line; one more keeps the walk off it.
    const int m = 2;
    // The corners may come in either order. For a gate at x = 5 the marks start at x = 3; a centre
    // line at x = 2 digs up to 3 and leaves column 4 untouched.
    for (int x = std::min(from.x, to.x) - m; x <= std::max(from.x, to.x) + m; ++x)
        for (int y = std::min(from.y, to.y) - m; y <= std::max(from.y, to.y) + m; ++y)
            if (grid.Inside({x, y})) out[grid.Index({x, y})] = 1;
}

void SpreadKeepOut(const DigGrid& grid, const std::vector<uint8_t>& dug, std::vector<uint8_t>& out) {
    out.resize(grid.Cells.size(), 0);
    const int n = grid.N, m = kTrenchKeepOut;
    // Rows first, then columns: a square of side 2m + 1 around every mark.
    std::vector<uint8_t> rows(grid.Cells.size(), 0);
    for (int x = 0; x < n; ++x) {
        // Far enough away that no cell counts as near before the first mark is met. A mark at y =
        // 10 then covers 10 to 14 in this sweep and 6 to 10 in the backward one.
        int last = -1000000;
        for (int y = 0; y < n; ++y) {
            if (dug[size_t(x) * n + y]) last = y;
            if (y - last <= m) rows[size_t(x) * n + y] = 1;
        }
        last = 1000000;
        for (int y = n - 1; y >= 0; --y) {
            if (dug[size_t(x) * n + y]) last = y;
            if (last - y <= m) rows[size_t(x) * n + y] = 1;
        }
    }
    for (int y = 0; y < n; ++y) {
        int last = -1000000;
        for (int x = 0; x < n; ++x) {
            // Reads rows, not out, so marks left in out by earlier calls are not spread again.
            if (rows[size_t(x) * n + y]) last = x;
            if (x - last <= m) out[size_t(x) * n + y] = 1;
        }
        last = 1000000;
        for (int x = n - 1; x >= 0; --x) {
            if (rows[size_t(x) * n + y]) last = x;
            if (last - x <= m) out[size_t(x) * n + y] = 1;
        }
    }
}

std::vector<GridPoint> FindTrench(const DigGrid& grid, const std::vector<uint8_t>& from,
                                  const std::vector<uint8_t>& goal, const std::vector<uint8_t>& forbidden) {
    // All three maps must already hold one entry per grid cell; they are indexed here without a
    // size check.
    const size_t cells = grid.Cells.size();
    // Cost per step in tenths: dug ground 10, sand 30 (a diagonal 1.4 times).
    thread_local std::vector<int> dist;
    thread_local std::vector<int> prev;
    dist.assign(cells, std::numeric_limits<int>::max());
    prev.assign(cells, -1);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // A* towards the goal's bounding box grown by one (a path ends next to
    // the goal): ten per cell of Chebyshev distance never overestimates.
    int x0 = grid.N, y0 = grid.N, x1 = -1, y1 = -1;
    for (size_t i = 0; i < cells; ++i)
        if (goal[i]) {
            GridPoint p = grid.Point(i);
            x0 = std::min(x0, p.x - 1), y0 = std::min(y0, p.y - 1);
            x1 = std::max(x1, p.x + 1), y1 = std::max(y1, p.y + 1);
        }
    if (x1 < 0) return {};
    auto h = [&](GridPoint p) {
        int dx = p.x < x0 ? x0 - p.x : p.x > x1 ? p.x - x1 : 0;
        int dy = p.y < y0 ? y0 - p.y : p.y > y1 ? p.y - y1 : 0;
        return 10 * std::max(dx, dy);
    };
    // Every allowed start cell enters at cost 0, so the path begins at whichever one gives the
    // cheapest trench.
    for (size_t i = 0; i < cells; ++i)
        if (from[i] && !forbidden[i]) {
            dist[i] = 0;
            open.push({h(grid.Point(i)), int(i)});
        }
    auto nextToGoal = [&](GridPoint p) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                GridPoint q{p.x + dx, p.y + dy};
                if (grid.Inside(q) && goal[grid.Index(q)]) return true;
            }
        return false;
    };
    int end = -1;
    while (!open.empty()) {
        auto [f, i] = open.top();
        open.pop();
        GridPoint p = grid.Point(size_t(i));
        const int d = dist[size_t(i)];
        // A cell is pushed again whenever its cost drops, and the older entry stays queued. If 42
        // was lowered to 28, the entry made with 42 is skipped here.
        if (f > d + h(p)) continue;
        if (nextToGoal(p)) {
            end = i;
            break;
        }
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                GridPoint q{p.x + dx, p.y + dy};
                // IsRock is also true outside the board, so this must come before Index.
                if (grid.IsRock(q)) continue;
                size_t qi = grid.Index(q);
                if (forbidden[qi] && !goal[qi]) continue;
                int step = grid.Cells[qi] == DigGrid::Dug ? 10 : 30;
                // Whole tenths: 14 for a dug diagonal, 42 for a sand one.
                if (dx && dy) step = step * 14 / 10;
                if (d + step < dist[qi]) {
                    dist[qi] = d + step;
                    prev[qi] = i;
                    open.push({d + step + h(q), int(qi)});
                }
            }
    }
    std::vector<GridPoint> path;
    // Start cells keep prev at -1, which ends the walk back; when no goal was reached, end is -1
    // and the path stays empty.
    for (int i = end; i >= 0; i = prev[size_t(i)]) path.push_back(grid.Point(size_t(i)));
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace burrow
