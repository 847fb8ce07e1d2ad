#include "tools/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Files.h"
#include "tools/LevelWriter.h"

#include "tools/GradeModel.h"
#include "tools/LevelSketchRandom.h"

namespace burrow {

using engine::GridPoint;

namespace {

constexpr int N = 64;

// What each world's generated levels may use, and how hard they are. World 2
// brings guards, 3 gates, 4 hunters, 5 the dig budget; 6-10 mix them, with
// more crowds, tighter margins and more traps. Walks stay the board's size:
// harder means more to decide, not further to go.
const GeneratorTier kTiers[] = {
    //  tier guards gates hunters budget boss  featured     targets margin walls trap  rule loses
    {2, true, false, false, false, false, "guard", 4, 5, 2, 3, 1, 2, 0.40f, 0.30f},
    {3, true, true, false, false, false, "gate", 4, 5, 2, 3, 1, 2, 0.40f, 0.35f},
    {4, true, true, true, false, false, "hunter", 4, 5, 1, 3, 1, 2, 0.45f, 0.40f},
    {5, true, true, true, true, false, "digBudget", 4, 6, 1, 3, 1, 2, 0.45f, 0.45f},
    {6, true, true, true, true, true, "", 5, 6, 1, 2, 1, 2, 0.50f, 0.55f},
    {7, true, true, true, true, true, "", 5, 6, 1, 2, 1, 3, 0.55f, 0.60f},
    {8, true, true, true, true, true, "", 5, 7, 1, 2, 2, 3, 0.60f, 0.70f},
    {9, true, true, true, true, true, "", 6, 7, 1, 2, 2, 3, 0.65f, 0.80f},
    {10, true, true, true, true, true, "", 6, 7, 1, 1, 2, 3, 0.70f, 0.90f},
};

// --- the layout of a sketch ----------------------------------------------------------


// --- the model's players ----------------------------------------------------------------

// The bot's rule on the model: the nearest neutral crowd, else the weakest
// enemy (the boss last among equals); greedy first charges the nearest enemy.
// Where no trench keeps clear of the others the real bot ends up cutting
// straight at its crowd and meets whatever is in the way: played as a dig to
// the first crowd of its wishes that a trench can reach.
bool ruleWins(const LevelModel& model, bool greedy) {
    ModelState s = model.Start();
    model.Settle(s);
    const auto& crowds = model.Crowds();
    bool charge = greedy;
    auto isEnemy = [&](size_t i) { return crowds[i].Kind == ModelCrowd::Enemy || crowds[i].Kind == ModelCrowd::Boss; };
    for (int step = 0; s.Result == ModelState::Running && step < 64; ++step) {
        const GridPoint from = crowds[size_t(s.At)].Cell;
        auto dist = [&](size_t i) { return std::hypot(double(crowds[i].Cell.x - from.x), double(crowds[i].Cell.y - from.y)); };
        std::vector<size_t> neutrals, enemies;
        for (size_t i = 1; i < crowds.size(); ++i)
            if (!s.Gone[i]) (isEnemy(i) ? enemies : neutrals).push_back(i);
        std::stable_sort(neutrals.begin(), neutrals.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
        std::vector<size_t> wishes;
        if (charge) {
            std::vector<size_t> near = enemies;
            std::stable_sort(near.begin(), near.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
            if (!near.empty()) wishes.push_back(near[0]);
            charge = false;
        }
        std::stable_sort(enemies.begin(), enemies.end(), [&](size_t a, size_t b) {
            const ModelCrowd &x = crowds[a], &y = crowds[b];
            if (x.Size != y.Size) return x.Size < y.Size;
            return x.Kind != ModelCrowd::Boss && y.Kind == ModelCrowd::Boss;
        });
        wishes.insert(wishes.end(), neutrals.begin(), neutrals.end());
        wishes.insert(wishes.end(), enemies.begin(), enemies.end());
        if (wishes.empty()) return false;
        const size_t want = wishes[0];
        bool dug = model.DigTo(s, int(want));
        if (!dug) {
            // The straight cut meets the first crowd whose pit lies across it.
            const GridPoint to = crowds[want].Cell;
            const double lx = to.x - from.x, ly = to.y - from.y, len2 = lx * lx + ly * ly;
            double firstT = 2;
            int blocker = -1;
            for (size_t i = 1; i < crowds.size(); ++i) {
                if (s.Gone[i] || i == want || len2 <= 0) continue;
                const double px = crowds[i].Cell.x - from.x, py = crowds[i].Cell.y - from.y;
                const double t = std::clamp((px * lx + py * ly) / len2, 0.0, 1.0);
                const double d = std::hypot(px - t * lx, py - t * ly);
                const double reach = crowds[i].Kind == ModelCrowd::Boss ? 6.0 : 5.0;  // its pit and the brush
                if (d < reach + std::max(0.0, double(crowds[i].GuardRadius) - 4) && t < firstT) firstT = t, blocker = int(i);
            }
            dug = blocker > 0 && model.DigTo(s, blocker);
        }
        if (!dug) return false;
        model.Settle(s);
    }
    return s.Result == ModelState::Won;
}

// --- drawing a level ---------------------------------------------------------------------

// A wall of rock across the board (Across: a row band from x From to To, rows
// At0..At1) or up it (a column band, columns At0..At1, rows From..To), with
// gaps of sand along it.
struct Wall {
    bool Across = true;
    int At0 = 0, At1 = 0, From = 1, To = 62;
    bool OnWall = false;  ///< a column standing on a row band
    std::vector<std::pair<int, int>> Gaps;  // ranges along the wall, inclusive
};

class Drafter {
public:
    Drafter(SketchRandom& r, const GeneratorTier& t) : rng(r), tier(t) {}

    // One candidate layout with sizes still to choose; false when the crowds did not fit.
    bool Draft(LevelSketch& s) {
        s = LevelSketch{};
        taken.clear();
        placedGuard = false;
        const int targets = rng.Between(tier.MinTargets, tier.MaxTargets);
        // Which mechanics this level uses: the featured one always, the others by chance.
        guard = tier.Guards && (tier.Featured == "guard" || rng.Value() < 0.45);
        gate = tier.Gates && (tier.Featured == "gate" || rng.Value() < 0.45);
        hunter = tier.Hunters && (tier.Featured == "hunter" || rng.Value() < 0.4);
        budget = tier.Budget && (tier.Featured == "digBudget" || rng.Value() < 0.35);
        boss = tier.Boss && rng.Value() < 0.3;

        SketchCrowd base;
        base.Kind = SketchCrowd::Base;
        base.X = rng.Between(18, 46);
        base.Y = rng.Between(6, 9);
        s.Crowds.push_back(base);
        taken.push_back({base.X, base.Y});

        // Rock walls with gaps: across the board (rows between the base and
        // the top), up it (columns, open below so both sides start in reach
        // of the base), or one of each.
        int wallCount = rng.Between(tier.MinBands, tier.MaxBands);
        if ((guard || gate) && wallCount == 0) wallCount = 1;
        const double style = rng.Value();
        std::vector<Wall> walls;
        auto across = [&](int at) {
            Wall w;
            w.Across = true;
            w.At0 = at;
            w.At1 = at + rng.Between(1, 3);
            w.From = 1;
            w.To = N - 2;
            return w;
        };
        auto up = [&](int at) {
            Wall w;
            w.Across = false;
            w.At0 = at;
            w.At1 = at + rng.Between(1, 2);
            w.From = rng.Between(14, 22);
            w.To = N - 2;
            return w;
        };
        // Islands: blocks of rock to go round, instead of walls (a wall still
        // holds the level's guard or gate).
        const bool islands = style >= 0.75;
        if (islands) wallCount = (guard || gate) ? 1 : 0;
        if (wallCount == 0) {
        } else if (style < 0.35 || wallCount == 3 || (islands && style < 0.875)) {
            std::vector<int> rows;
            if (wallCount == 1) rows = {rng.Between(16, 44)};
            else if (wallCount == 2) rows = {rng.Between(15, 26), rng.Between(34, 48)};
            else rows = {rng.Between(15, 19), rng.Between(28, 33), rng.Between(42, 48)};
            for (int r : rows) walls.push_back(across(r));
        } else if (style < 0.6 || wallCount == 1) {
            std::vector<int> cols;
            if (wallCount == 1) cols = {rng.Between(20, 42)};
            else cols = {rng.Between(13, 24), rng.Between(38, 49)};
            for (int c : cols) walls.push_back(up(c));
        } else {
            walls.push_back(across(rng.Between(18, 30)));
            Wall w = up(rng.Between(18, 44));
            w.From = walls[0].At1 + 1;
            w.OnWall = true;
            walls.push_back(w);
        }
        // The mechanic pieces go into gaps: a guard into a gap of its own, a gate into another.
        const int guardWall = guard ? rng.Between(0, int(walls.size()) - 1) : -1;
        const int gateWall = gate ? rng.Between(0, int(walls.size()) - 1) : -1;
        SketchCrowd guardCrowd;
        for (size_t k = 0; k < walls.size(); ++k) {
            Wall& w = walls[k];
            auto cell = [&](int along, int acrossAt) { return w.Across ? SketchCell{along, acrossAt} : SketchCell{acrossAt, along}; };
            // A column that holds a guard or a gate runs the board's height: the far side is reached through it.
            const bool holds = int(k) == guardWall || int(k) == gateWall;
            if (!w.Across && !w.OnWall && holds) w.From = 1;
            // Now and then a plain row band leaves one side open.
            if (w.Across && !holds && rng.Value() < 0.25) (rng.Value() < 0.5 ? w.From : w.To) = rng.Between(N / 2 - 8, N / 2 + 8);
            const int lo = w.From + 3, hi = w.To - 3;  // gaps keep clear of the wall's ends
            if (int(k) == guardWall && hi - lo > 12) {
                // A gap just the guard's zone wide: the way past is through the guard.
                const int c = rng.Between(lo + 5, hi - 5);
                w.Gaps.push_back({c - 5, c + 5});
                guardCrowd.Kind = SketchCrowd::Enemy;
                const SketchCell at = cell(c, (w.At0 + w.At1) / 2);
                guardCrowd.X = at.X;
                guardCrowd.Y = at.Y;
                guardCrowd.GuardRadius = 5.5f;
                placedGuard = true;
            }
            if (int(k) == gateWall) {
                const int width = rng.Between(5, 7);
                for (int tries = 0; tries < 20; ++tries) {
                    const int g0 = rng.Between(lo, std::max(lo, hi - width + 1));
                    if (overlapsGap(w, g0 - 6, g0 + width + 6)) continue;
                    w.Gaps.push_back({g0, g0 + width - 1});
                    SketchGate g;
                    const double pick = rng.Value();
                    g.Effect = pick < 0.45 ? "Double" : pick < 0.75 ? "Add" : "Remove";
                    g.Amount = g.Effect == "Double" ? 0 : rng.Between(2, 5);
                    const SketchCell a = cell(g0, w.At0), b = cell(g0 + width - 1, w.At1);
                    g.From = {std::min(a.X, b.X), std::min(a.Y, b.Y)};
                    g.To = {std::max(a.X, b.X), std::max(a.Y, b.Y)};
                    s.Gates.push_back(g);
                    break;
                }
                // A second way past, dear: a gate that takes characters.
                if (!s.Gates.empty() && s.Gates.back().Effect != "Remove" && rng.Value() < 0.6)
                    for (int tries = 0; tries < 20; ++tries) {
                        const int g0 = rng.Between(lo, std::max(lo, hi - width + 1));
                        if (overlapsGap(w, g0 - 6, g0 + width + 6)) continue;
                        w.Gaps.push_back({g0, g0 + width - 1});
                        SketchGate g;
                        g.Effect = "Remove";
                        g.Amount = rng.Between(2, 5);
                        const SketchCell a = cell(g0, w.At0), b = cell(g0 + width - 1, w.At1);
                        g.From = {std::min(a.X, b.X), std::min(a.Y, b.Y)};
                        g.To = {std::max(a.X, b.X), std::max(a.Y, b.Y)};
                        s.Gates.push_back(g);
                        break;
                    }
            }
            if (w.Gaps.empty() || (int(k) != guardWall && int(k) != gateWall)) {
                // Plain gaps: one or two, narrow ones on the harder tiers.
                const int gaps = rng.Between(1, 2);
                for (int g = 0; g < gaps; ++g) {
                    const int width = rng.Between(tier.Tier >= 7 ? 3 : 4, 7);
                    for (int tries = 0; tries < 20; ++tries) {
                        const int g0 = rng.Between(lo, std::max(lo, hi - width + 1));
                        if (overlapsGap(w, g0 - 8, g0 + width + 8)) continue;
                        w.Gaps.push_back({g0, g0 + width - 1});
                        break;
                    }
                }
            }
            std::sort(w.Gaps.begin(), w.Gaps.end());
            int along = w.From;
            auto rock = [&](int from, int to) {
                if (from > to) return;
                const SketchCell a = cell(from, w.At0), b = cell(to, w.At1);
                s.Rock.push_back({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
            };
            for (auto [g0, g1] : w.Gaps) {
                rock(along, g0 - 1);
                along = g1 + 1;
            }
            rock(along, w.To);
        }

        const int blocks = islands ? rng.Between(2, 4) : rng.Value() < 0.3 ? 1 : 0;
        for (int b = 0; b < blocks; ++b)
            for (int tries = 0; tries < 20; ++tries) {
                const int thick = rng.Between(3, 5), length = rng.Between(6, 14);
                const bool flat = rng.Value() < 0.5;
                const int w = flat ? length : thick, h = flat ? thick : length;
                const int x = rng.Between(3, N - 3 - w), y = rng.Between(15, N - 4 - h);
                bool clear = true;
                for (int cx = x - 4; cx < x + w + 4 && clear; ++cx)
                    for (int cy = y - 4; cy < y + h + 4 && clear; ++cy) clear = !inRock(s, cx, cy, 0);
                if (!clear) continue;
                s.Rock.push_back({x, y, x + w - 1, y + h - 1});
                break;
            }

        // The crowds: the guard in its gap, the rest where their pits fit.
        std::vector<SketchCrowd> others;
        int enemies = std::max(1, int(std::lround(targets * (0.35 + 0.2 * rng.Value()))));
        if (placedGuard) {
            others.push_back(guardCrowd);
            taken.push_back({guardCrowd.X, guardCrowd.Y});
            --enemies;
        }
        const int neutrals = targets - int(others.size()) - std::max(enemies, 0) - (boss ? 1 : 0);
        for (int i = 0; i < std::max(enemies, 0); ++i) {
            SketchCrowd c;
            c.Kind = SketchCrowd::Enemy;
            if (!place(s, c, 14, 57)) return false;
            others.push_back(c);
        }
        if (boss) {
            SketchCrowd c;
            c.Kind = SketchCrowd::Boss;
            if (!place(s, c, 44, 56)) return false;
            others.push_back(c);
        }
        for (int i = 0; i < std::max(neutrals, 1); ++i) {
            SketchCrowd c;
            c.Kind = SketchCrowd::Collect;
            if (!place(s, c, 12, 57)) return false;
            others.push_back(c);
        }
        if (hunter) {
            // An enemy out in the open comes for the crowd once its ground is joined.
            for (auto& c : others)
                if (c.Kind == SketchCrowd::Enemy && c.GuardRadius <= 0) {
                    c.Hunter = true;
                    break;
                }
        }
        // Routing order: ties go to the earlier crowd; nearer the base first.
        std::stable_sort(others.begin(), others.end(), [&](const SketchCrowd& a, const SketchCrowd& b) {
            return std::hypot(a.X - base.X, a.Y - base.Y) < std::hypot(b.X - base.X, b.Y - base.Y);
        });
        for (auto& c : others) s.Crowds.push_back(c);

        // The world's own mechanic is in every one of its levels.
        if (tier.Featured == "guard" && !placedGuard) return false;
        if (tier.Featured == "gate" && s.Gates.empty()) return false;
        if (tier.Featured == "hunter" && std::none_of(s.Crowds.begin(), s.Crowds.end(), [](auto& c) { return c.Hunter; }))
            return false;

        // Traps: a pre-cut channel from a neutral crowd to an enemy (the
        // neutral looks free; taking it walks the crowd on into the fight).
        if (rng.Value() < tier.TrapChance || hunter) {
            std::vector<std::pair<size_t, size_t>> pairs;
            for (size_t a = 1; a < s.Crowds.size(); ++a)
                for (size_t b = 1; b < s.Crowds.size(); ++b) {
                    const SketchCrowd &n = s.Crowds[a], &e = s.Crowds[b];
                    if (n.Kind != SketchCrowd::Collect || e.Kind != SketchCrowd::Enemy || e.GuardRadius > 0) continue;
                    if (hunter && !e.Hunter) continue;
                    double d = std::hypot(n.X - e.X, n.Y - e.Y);
                    if (d < 30 && clearLine(s, n, e)) pairs.push_back({a, b});
                }
            if (!pairs.empty()) {
                auto [a, b] = pairs[rng.Below(uint32_t(pairs.size()))];
                s.Channels.push_back({{s.Crowds[a].X, s.Crowds[a].Y}, {s.Crowds[b].X, s.Crowds[b].Y}});
            }
        }
        // A boulder or two on the open ground, for looks and for a detour.
        const int boulders = rng.Between(0, 2);
        for (int i = 0; i < boulders; ++i) {
            SketchCell c{rng.Between(6, 57), rng.Between(12, 56)};
            bool clear = !inRock(s, c.X, c.Y, 2);
            for (auto& t : taken) clear = clear && std::hypot(c.X - t.X, c.Y - t.Y) > 7;
            if (clear) s.Boulders.push_back(c), taken.push_back(c);
        }
        return true;
    }

    bool UsesBudget() const { return budget; }

private:
    SketchRandom& rng;
    const GeneratorTier& tier;
    std::vector<SketchCell> taken;
    bool guard = false, gate = false, hunter = false, budget = false, boss = false;
    bool placedGuard = false;

    static bool overlapsGap(const Wall& b, int x0, int x1) {
        for (auto [g0, g1] : b.Gaps)
            if (x0 <= g1 && g0 <= x1) return true;
        return false;
    }

    bool inRock(const LevelSketch& s, int x, int y, int margin) const {
        for (auto& r : s.Rock)
            if (x >= r.X0 - margin && x <= r.X1 + margin && y >= r.Y0 - margin && y <= r.Y1 + margin) return true;
        return false;
    }

    // A spot whose pit (and room for trenches round it) clears the rock, the
    // border and the other pits.
    bool place(const LevelSketch& s, SketchCrowd& c, int yLo, int yHi) {
        for (int tries = 0; tries < 60; ++tries) {
            int x = rng.Between(7, N - 8), y = rng.Between(yLo, yHi);
            bool ok = !inRock(s, x, y, 6);
            for (auto& t : taken)
                if (std::hypot(x - t.X, y - t.Y) < 13) ok = false;
            if (!ok) continue;
            c.X = x;
            c.Y = y;
            taken.push_back({x, y});
            return true;
        }
        return false;
    }

    // Whether a straight channel between two crowds stays off rock and clear of the other pits.
    bool clearLine(const LevelSketch& s, const SketchCrowd& a, const SketchCrowd& b) const {
        const int steps = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) * 2;
        for (int k = 0; k <= steps; ++k) {
            double t = steps ? double(k) / steps : 0.0;
            double x = a.X + (b.X - a.X) * t, y = a.Y + (b.Y - a.Y) * t;
            if (inRock(s, int(std::lround(x)), int(std::lround(y)), 2)) return false;
            for (auto& c : s.Crowds) {
                if ((c.X == a.X && c.Y == a.Y) || (c.X == b.X && c.Y == b.Y)) continue;
                if (std::hypot(x - c.X, y - c.Y) < SketchPitRadius(c) + 6) return false;
            }
        }
        return true;
    }
};

uint32_t mix(uint64_t seed, int tier) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * uint64_t(tier + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return uint32_t(z ^ (z >> 32));
}

// How far a forecast is from what the tier wants; 0: there. A level drawn
// for the rule to win must still beat digging to everything at once.
int miss(const SketchForecast& f, const GeneratorTier& t, bool ruleLoses) {
    int m = 0;
    if (!f.PlannerWins) m += 100;
    else if (f.Margin < t.MinMargin) m += 10 * (t.MinMargin - f.Margin);
    else if (f.Margin > t.MaxMargin) m += 10 * (f.Margin - t.MaxMargin);
    if (ruleLoses ? f.RuleWins : !f.RuleWins) m += 30;
    if (!ruleLoses && f.DigAllWins) m += 30;
    if (f.GreedyWins) m += 30;
    return m;
}

// Everything joined at once: from the base, the nearest crowd each time.
bool digAllWins(const LevelSketch& s, int power) {
    if (s.Crowds.empty()) return false;
    std::vector<uint8_t> gone(s.Crowds.size(), 0);
    int crowd = s.Crowds[0].Count + power;
    size_t at = 0;
    gone[0] = 1;
    for (size_t step = 1; step < s.Crowds.size(); ++step) {
        size_t next = 0;
        double best = 1e9;
        for (size_t i = 1; i < s.Crowds.size(); ++i) {
            if (gone[i]) continue;
            const double d = std::hypot(s.Crowds[i].X - s.Crowds[at].X, s.Crowds[i].Y - s.Crowds[at].Y);
            if (d < best) best = d, next = i;
        }
        gone[next] = 1;
        at = next;
        const SketchCrowd& c = s.Crowds[next];
        if (c.Kind == SketchCrowd::Collect) {
            crowd += c.Count;
        } else if (crowd <= c.Count) {
            return false;
        } else {
            crowd -= c.Count;
        }
    }
    return true;
}

// Whether the rule, greedy and digging to everything come out as the level
// wants, with power characters more.
bool naiveOnTarget(const LevelSketch& s, int power, bool ruleLoses) {
    LevelLayout layout = SketchLayout(s);
    if (layout.Crowds.empty()) return false;
    layout.Crowds[0].Size += power;
    LevelModel model(layout);
    if (ruleWins(model, true)) return false;
    const bool rule = ruleWins(model, false);
    return ruleLoses ? !rule : rule && !digAllWins(s, power);
}

}  // namespace

const GeneratorTier& TierRules(int tier) {
    const int i = std::clamp(tier, 2, 10) - 2;
    return kTiers[i];
}

LevelLayout SketchLayout(const LevelSketch& s) {
    LevelLayout l;
    l.Size = N;
    l.Cells.assign(N, std::string(N, '.'));
    auto set = [&](int x, int y, char c) {
        if (x >= 0 && y >= 0 && x < N && y < N) l.Cells[size_t(y)][size_t(x)] = c;
    };
    // Sand, rock and the dug pits and channels exactly as the writer lays them out.
    const std::vector<std::string> columns = SketchBoardColumns(s);
    for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y) set(x, y, columns[size_t(x)][size_t(y)]);
    // The border ring is blocked by the board; each obstacle marker blocks its cell.
    for (int i = 0; i < N; ++i) set(i, 0, '#'), set(i, N - 1, '#'), set(0, i, '#'), set(N - 1, i, '#');
    for (const SketchCell& b : s.Boulders) set(b.X, b.Y, l.Dug(b.X, b.Y) ? '@' : '#');
    bool guards = false, hunters = false;
    for (const SketchCrowd& c : s.Crowds) {
        LayoutCrowd lc;
        lc.Kind = c.Kind == SketchCrowd::Base      ? "player"
                  : c.Kind == SketchCrowd::Collect ? "neutral"
                  : c.Kind == SketchCrowd::Enemy   ? "enemy"
                                                   : "boss";
        lc.Size = c.Count;
        lc.Cell = {c.X, c.Y};
        if (c.GuardRadius > 0) {
            lc.Flags.push_back("guard");
            lc.GuardRadius = c.GuardRadius;
            guards = true;
        }
        if (c.Hunter && c.Kind == SketchCrowd::Enemy) {
            lc.Flags.push_back("hunter");
            hunters = true;
        }
        l.Crowds.push_back(lc);
    }
    for (const SketchGate& g : s.Gates) {
        std::string effect = g.Effect == "Double" ? "double" : g.Effect == "Remove" ? "remove" : "add";
        l.Gates.push_back({effect, g.Amount, {g.From.X, g.From.Y}, {g.To.X, g.To.Y}});
    }
    l.DigBudget = s.DigBudget;
    if (guards) l.Mechanics.push_back("guard");
    if (!l.Gates.empty()) l.Mechanics.push_back("gate");
    if (hunters) l.Mechanics.push_back("hunter");
    if (l.DigBudget >= 0) l.Mechanics.push_back("digBudget");
    return l;
}

int TierPower(int tier) { return std::clamp(tier, 0, 10); }

SketchForecast ForecastSketch(const LevelSketch& s, int power) {
    SketchForecast f;
    const LevelLayout layout = SketchLayout(s);
    LevelModel model(layout);
    std::vector<Plan> plans = SearchPlans(model, 1);
    if (!plans.empty()) {
        f.PlannerWins = plans[0].Won;
        f.Margin = plans[0].Won ? plans[0].Survivors : 0;
        f.Cells = plans[0].Cells;
        f.PlanDigs = plans[0].Digs;
    }
    if (power > 0 && !layout.Crowds.empty()) {
        LevelLayout stronger = layout;
        stronger.Crowds[0].Size += power;
        LevelModel powered(stronger);
        f.RuleWins = ruleWins(powered, false);
        f.GreedyWins = ruleWins(powered, true);
    } else {
        f.RuleWins = ruleWins(model, false);
        f.GreedyWins = ruleWins(model, true);
    }
    f.DigAllWins = digAllWins(s, power);
    return f;
}

LevelSketch GenerateSketch(uint64_t seed, int tierNumber) {
    const GeneratorTier& tier = TierRules(tierNumber);
    const int power = TierPower(tier.Tier);
    SketchRandom rng(mix(seed, tier.Tier));
    const bool ruleLoses = rng.Value() < tier.RuleLoses;
    LevelSketch best;
    int bestMiss = 1 << 30;
    constexpr int kLayouts = 40;    // layouts drawn before settling for the nearest miss
    constexpr int kSizings = 6;     // fresh crowd sizes per layout
    constexpr int kAdjustments = 6;  // nudges of the last enemy toward the margin
    for (int layout = 0; layout < kLayouts; ++layout) {
        Drafter drafter(rng, tier);
        LevelSketch s;
        if (!drafter.Draft(s)) continue;
        for (int sizing = 0; sizing < kSizings; ++sizing) {
            // The player's crowd and the neutral ones first; the enemies then
            // share what that adds up to, less the margin wanted.
            int total = 0;
            s.DigBudget = -1;
            for (auto& c : s.Crowds)
                if (c.Kind == SketchCrowd::Base) total += c.Count = rng.Between(4, 6 + tier.Tier / 3);
                else if (c.Kind == SketchCrowd::Collect) total += c.Count = rng.Between(3, 6 + tier.Tier / 2);
            for (auto& g : s.Gates)
                if (g.Effect == "Add") total += g.Amount;
            const int margin = rng.Between(tier.MinMargin, tier.MaxMargin);
            std::vector<SketchCrowd*> fights;
            for (auto& c : s.Crowds)
                if (c.Kind == SketchCrowd::Enemy || c.Kind == SketchCrowd::Boss) fights.push_back(&c);
            std::vector<double> weights;
            double sum = 0;
            for (SketchCrowd* c : fights) {
                // The guard and the boss stand for more than a stray enemy.
                double w = 0.6 + rng.Value() + (c->GuardRadius > 0 ? 0.6 : 0) + (c->Kind == SketchCrowd::Boss ? 1.0 : 0);
                weights.push_back(w);
                sum += w;
            }
            int left = std::max(int(fights.size()), total - margin);
            for (size_t i = 0; i < fights.size(); ++i) {
                int share = i + 1 == fights.size() ? left : std::max(1, int(std::lround((total - margin) * weights[i] / sum)));
                share = std::clamp(share, 1, std::max(1, left - int(fights.size() - i - 1)));
                fights[i]->Count = share;
                left -= share;
            }
            // The naive orders first: a few trenches each, where the planner's
            // search digs hundreds. Sizes they already get wrong are not searched.
            if (bestMiss < (1 << 30) && !naiveOnTarget(s, power, ruleLoses)) continue;
            SketchForecast f = ForecastSketch(s, power);
            // Nudge the last enemy the best plan meets toward the margin.
            for (int k = 0; k < kAdjustments && f.PlannerWins && (f.Margin < tier.MinMargin || f.Margin > tier.MaxMargin);
                 ++k) {
                SketchCrowd* last = nullptr;
                for (int d : f.PlanDigs)
                    if (d > 0 && size_t(d) < s.Crowds.size() &&
                        (s.Crowds[size_t(d)].Kind == SketchCrowd::Enemy || s.Crowds[size_t(d)].Kind == SketchCrowd::Boss))
                        last = &s.Crowds[size_t(d)];
                if (!last) break;
                last->Count = std::max(1, last->Count + f.Margin - margin);
                f = ForecastSketch(s, power);
            }
            if (f.PlannerWins && drafter.UsesBudget()) {
                // Dirt for the best plan and a little over: the wasteful orders run out.
                s.DigBudget = f.Cells + std::max(12, f.Cells / 8);
                f = ForecastSketch(s, power);
            }
            const int m = miss(f, tier, ruleLoses);
            if (m < bestMiss) {
                bestMiss = m;
                best = s;
            }
            if (m == 0) return s;
        }
    }
    return best;
}

GeneratedLevel GenerateCandidate(uint64_t seed, int tierNumber, int index) {
    const int tier = TierRules(tierNumber).Tier;
    GeneratedLevel g;
    char name[96];
    std::snprintf(name, sizeof name, "gen_t%d_s%llu_%03d", tier, static_cast<unsigned long long>(seed), index);
    g.Name = name;
    g.Index = index;
    g.Sketch = GenerateSketch(seed + 0x9e3779b97f4a7c15ULL * uint64_t(index), tier);
    return g;
}

engine::Result<int> GenerateLevels(const GenerateRequest& r, const GradeCandidates& grade, std::ostream& log) {
    namespace fs = std::filesystem;
    const int most = r.Candidates > 0 ? r.Candidates : 4 * r.Count + 4;
    int kept = 0, next = 0;
    std::vector<GeneratedLevel> keptLevels;
    while (kept < r.Count && next < most) {
        // Half as many again as still wanted: most candidates pass.
        const int want = r.Count - kept;
        const int batchSize = std::min(most - next, want + (want + 1) / 2);
        std::vector<GeneratedLevel> batch;
        for (int i = 0; i < batchSize; ++i) batch.push_back(GenerateCandidate(r.Seed, r.Tier, next + i));
        next += batchSize;
        std::vector<CandidateGrade> grades = grade(batch, keptLevels);
        for (size_t i = 0; i < batch.size(); ++i) {
            const GeneratedLevel& g = batch[i];
            const CandidateGrade verdict = i < grades.size() ? grades[i] : CandidateGrade{false, "not graded"};
            if (kept >= r.Count) {
                log << g.Name << ": not needed (" << r.Count << " kept)\n";
                continue;
            }
            if (!verdict.Ok) {
                log << g.Name << ": not kept: " << verdict.Summary << "\n";
                continue;
            }
            const std::pair<fs::path, std::string> files[] = {
                {fs::path(r.OutDir) / "sketches" / (g.Name + ".json"), SketchJson(g.Sketch)},
                {fs::path(r.OutDir) / "templates" / "levels" / (g.Name + ".json"),
                 LevelTemplateJson(g.Sketch, g.Index + 1, g.Name)},
                {fs::path(r.OutDir) / "boards" / (g.Name + ".json"), LevelBoardJson(g.Sketch)},
            };
            for (const auto& [path, text] : files) {
                std::error_code ec;
                fs::create_directories(path.parent_path(), ec);
                if (engine::Status st = engine::OutputFile::WriteWhole(path.string(), text); !st)
                    return engine::Result<int>::Fail(st.Error());
            }
            ++kept;
            keptLevels.push_back(g);
            log << g.Name << ": kept: " << verdict.Summary << "\n";
        }
    }
    return kept;
}

}  // namespace burrow
