#include "tools/GradeModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <cstdio>
#include <unordered_set>

namespace burrow {

using engine::GridPoint;

LevelModel::LevelModel(const LevelLayout& layout) {
    start.N = layout.Size;
    start.Cells.assign(size_t(layout.Size) * size_t(layout.Size), DigGrid::Sand);
    for (int x = 0; x < layout.Size; ++x)
        for (int y = 0; y < layout.Size; ++y) {
            // Dug rock stays rock: no agent walks a blocked cell and no brush changes it.
            uint8_t c = layout.Blocked(x, y) ? DigGrid::Rock : layout.Dug(x, y) ? DigGrid::Dug : DigGrid::Sand;
            start.Cells[start.Index({x, y})] = c;
        }
    for (auto& c : layout.Crowds) {
        ModelCrowd m;
        m.Kind = c.Kind == "player" ? ModelCrowd::Player
                 : c.Kind == "boss" ? ModelCrowd::Boss
                 : c.Kind == "enemy" ? ModelCrowd::Enemy
                                     : ModelCrowd::Neutral;
        m.Size = c.Size;
        m.Cell = c.Cell;
        m.GuardRadius = c.GuardRadius;
        m.Hunter = std::find(c.Flags.begin(), c.Flags.end(), "hunter") != c.Flags.end();
        crowds.push_back(m);
    }
    for (auto& g : layout.Gates) {
        ModelGate m;
        m.Effect = g.Effect == "double" ? ModelGate::Double : g.Effect == "remove" ? ModelGate::Remove : ModelGate::Add;
        m.Amount = g.Amount;
        m.From = g.From;
        m.To = g.To;
        gates.push_back(m);
    }
    digBudget = layout.DigBudget;
}

ModelState LevelModel::Start() const {
    ModelState s;
    s.Grid = start;
    s.Gone.assign(crowds.size(), 0);
    s.Crowd = crowds.empty() ? 0 : crowds[0].Size;
    s.At = 0;
    if (!crowds.empty()) s.Gone[0] = 1;
    return s;
}

int LevelModel::Reachable(const ModelState& s) const {
    if (crowds.empty()) return -1;
    thread_local std::vector<uint8_t> ours, guarded;
    ours.assign(s.Grid.Cells.size(), 0);
    GridPoint from = crowds[size_t(s.At)].Cell;
    const bool guards = anyGuard(s);
    if (guards) walkFlood(s, from, -1, ours);
    else s.Grid.Flood(from, ours);
    int best = -1;
    double bestD = INFINITY;
    for (size_t i = 1; i < crowds.size(); ++i) {
        if (s.Gone[i]) continue;
        GridPoint c = crowds[i].Cell;
        if (!s.Grid.Inside(c)) continue;
        if (guards && crowds[i].GuardRadius > 0 && crowds[i].Kind != ModelCrowd::Neutral) {
            // A guard is reached through its own pit, kept from the others'.
            guarded.assign(s.Grid.Cells.size(), 0);
            walkFlood(s, from, int(i), guarded);
            if (!guarded[s.Grid.Index(c)]) continue;
        } else if (!ours[s.Grid.Index(c)]) {
            continue;
        }
        double d = std::hypot(double(c.x - from.x), double(c.y - from.y));
        if (d < bestD) {
            bestD = d;
            best = int(i);
        }
    }
    return best;
}

bool LevelModel::DigTo(ModelState& s, int target) const {
    const size_t cells = s.Grid.Cells.size();
    thread_local std::vector<uint8_t> ours, goal, others, forbidden;
    ours.assign(cells, 0);
    goal.assign(cells, 0);
    others.assign(cells, 0);
    forbidden.assign(cells, 0);
    s.Grid.Flood(crowds[size_t(s.At)].Cell, ours);
    GridPoint t = crowds[size_t(target)].Cell;
    s.Grid.Flood(t, goal);
    if (s.Grid.Inside(t)) goal[s.Grid.Index(t)] = 1;
    for (size_t i = 1; i < crowds.size(); ++i) {
        if (s.Gone[i] || int(i) == target) continue;
        GridPoint c = crowds[i].Cell;
        // A crowd on the target's own dug ground comes with it: no keeping clear of that.
        if (s.Grid.Inside(c) && goal[s.Grid.Index(c)]) continue;
        s.Grid.Flood(c, others);
        if (s.Grid.Inside(c)) others[s.Grid.Index(c)] = 1;
    }
    SpreadKeepOut(s.Grid, others, forbidden);
    // Round the gates that would take characters, where a way round exists.
    std::vector<GridPoint> path;
    bool keepOff = false;
    thread_local std::vector<uint8_t> offGates;
    offGates = forbidden;
    for (size_t g = 0; g < gates.size(); ++g)
        if (gates[g].Effect == ModelGate::Remove && !(s.GatesUsed >> g & 1u)) {
            KeepOffCells(s.Grid, gates[g].From, gates[g].To, offGates);
            keepOff = true;
        }
    if (keepOff) path = FindTrench(s.Grid, ours, goal, offGates);
    if (!path.empty() && digBudget >= 0) {
        // A way round that costs more dirt than is left is no way: straight through the gate then.
        std::vector<GridPoint> round = path;
        round.push_back(t);
        DigGrid after = s.Grid;
        if (s.CellsDug + after.Dig(round) > digBudget) path.clear();
    }
    if (path.empty()) path = FindTrench(s.Grid, ours, goal, forbidden);
    if (path.empty()) return false;
    path.push_back(t);
    if (digBudget >= 0) {
        // Out of dirt part of the way is no trench at all.
        DigGrid after = s.Grid;
        const int cost = after.Dig(path);
        if (s.CellsDug + cost > digBudget) return false;
        s.Grid = std::move(after);
        s.CellsDug += cost;
    } else {
        s.CellsDug += s.Grid.Dig(path);
    }
    s.Digs.push_back(target);
    return true;
}

void LevelModel::visit(ModelState& s, int crowd) const {
    const ModelCrowd& c = crowds[size_t(crowd)];
    if (!gates.empty()) {
        walkGates(s, crowd);
        if (s.Result != ModelState::Running) return;
    }
    s.Visits.push_back(crowd);
    s.Gone[size_t(crowd)] = 1;
    s.At = crowd;
    switch (c.Kind) {
    case ModelCrowd::Neutral: s.Crowd += c.Size; return;
    case ModelCrowd::Enemy:
    case ModelCrowd::Boss:
        // One against one, both die; a draw loses. The boss takes one point of
        // health per real fight: the same arithmetic.
        if (s.Crowd <= c.Size) {
            s.Crowd -= c.Size;  // the margin it was lost by, zero or less
            s.Result = ModelState::Lost;
            return;
        }
        s.Crowd -= c.Size;
        for (size_t i = 1; i < crowds.size(); ++i)
            if (!s.Gone[i] && (crowds[i].Kind == ModelCrowd::Enemy || crowds[i].Kind == ModelCrowd::Boss)) return;
        s.Result = ModelState::Won;
        return;
    case ModelCrowd::Player: return;
    }
}

void LevelModel::Settle(ModelState& s) const {
    while (s.Result == ModelState::Running) {
        int next = joinedHunter(s);
        if (next < 0) next = Reachable(s);
        if (next < 0) return;
        visit(s, next);
    }
}

ModelState LevelModel::PlayDigs(const std::vector<int>& digs) const {
    ModelState s = Start();
    Settle(s);
    for (int t : digs) {
        if (s.Result != ModelState::Running) break;
        if (t <= 0 || size_t(t) >= crowds.size() || s.Gone[size_t(t)]) continue;
        if (!DigTo(s, t)) {
            s.Result = ModelState::Stuck;
            break;
        }
        Settle(s);
    }
    if (s.Result == ModelState::Running) s.Result = ModelState::Stuck;
    return s;
}

bool LevelModel::anyGuard(const ModelState& s) const {
    for (size_t i = 1; i < crowds.size(); ++i)
        if (!s.Gone[i] && crowds[i].GuardRadius > 0 && crowds[i].Kind != ModelCrowd::Neutral) return true;
    return false;
}

bool LevelModel::inGuardZone(const ModelState& s, GridPoint p, int except) const {
    for (size_t i = 1; i < crowds.size(); ++i) {
        const ModelCrowd& g = crowds[i];
        if (s.Gone[i] || int(i) == except || g.GuardRadius <= 0 || g.Kind == ModelCrowd::Neutral) continue;
        // A cell whose square reaches into the disc, as the surface's polygons are kept out.
        const double dx = std::max(std::abs(double(p.x - g.Cell.x)) - 0.5, 0.0);
        const double dy = std::max(std::abs(double(p.y - g.Cell.y)) - 0.5, 0.0);
        if (dx * dx + dy * dy < double(g.GuardRadius) * double(g.GuardRadius)) return true;
    }
    return false;
}

void LevelModel::walkFlood(const ModelState& s, GridPoint from, int except, std::vector<uint8_t>& out) const {
    out.assign(s.Grid.Cells.size(), 0);
    if (!s.Grid.IsDug(from)) return;
    std::vector<GridPoint> stack{from};
    out[s.Grid.Index(from)] = 1;
    while (!stack.empty()) {
        GridPoint q = stack.back();
        stack.pop_back();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                GridPoint r{q.x + dx, q.y + dy};
                if (!s.Grid.IsDug(r) || out[s.Grid.Index(r)] || inGuardZone(s, r, except)) continue;
                out[s.Grid.Index(r)] = 1;
                stack.push_back(r);
            }
    }
}

int LevelModel::joinedHunter(const ModelState& s) const {
    thread_local std::vector<uint8_t> ours;
    int found = -1;
    for (size_t i = 1; i < crowds.size(); ++i) {
        if (s.Gone[i] || !crowds[i].Hunter || crowds[i].Kind == ModelCrowd::Neutral) continue;
        if (found < 0) {
            ours.assign(s.Grid.Cells.size(), 0);
            s.Grid.Flood(crowds[size_t(s.At)].Cell, ours);
            found = 0;
        }
        if (s.Grid.Inside(crowds[i].Cell) && ours[s.Grid.Index(crowds[i].Cell)]) return int(i);
    }
    return -1;
}

void LevelModel::walkGates(ModelState& s, int to) const {
    // The shortest walk over the dug cells (kept from guards' pits as the
    // routing keeps it), and the gates it crosses, in the order it enters them.
    const GridPoint from = crowds[size_t(s.At)].Cell, goal = crowds[size_t(to)].Cell;
    if (!s.Grid.Inside(from) || !s.Grid.Inside(goal)) return;
    const int except = crowds[size_t(to)].GuardRadius > 0 ? to : -1;
    std::vector<int> prev(s.Grid.Cells.size(), -2);
    std::vector<GridPoint> queue{from};
    prev[s.Grid.Index(from)] = -1;
    for (size_t head = 0; head < queue.size() && prev[s.Grid.Index(goal)] == -2; ++head) {
        GridPoint q = queue[head];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                GridPoint r{q.x + dx, q.y + dy};
                if (!s.Grid.IsDug(r) || prev[s.Grid.Index(r)] != -2 || inGuardZone(s, r, except)) continue;
                prev[s.Grid.Index(r)] = int(s.Grid.Index(q));
                queue.push_back(r);
            }
    }
    if (prev[s.Grid.Index(goal)] == -2) return;
    std::vector<GridPoint> walk;
    for (int i = int(s.Grid.Index(goal)); i >= 0; i = prev[size_t(i)]) walk.push_back(s.Grid.Point(size_t(i)));
    std::reverse(walk.begin(), walk.end());
    for (GridPoint p : walk)
        for (size_t g = 0; g < gates.size() && g < 32; ++g) {
            if (s.GatesUsed >> g & 1u || !gates[g].Covers(p)) continue;
            s.GatesUsed |= 1u << g;
            const ModelGate& gate = gates[g];
            s.Crowd = gate.Effect == ModelGate::Add      ? s.Crowd + gate.Amount
                      : gate.Effect == ModelGate::Double ? s.Crowd * 2
                                                         : std::max(0, s.Crowd - gate.Amount);
            if (s.Crowd == 0) {
                s.Result = ModelState::Lost;
                return;
            }
        }
}

bool LevelModel::Follows(const ModelState& s, const std::vector<int>& order) {
    if (s.Visits.size() > order.size()) return false;
    return std::equal(s.Visits.begin(), s.Visits.end(), order.begin());
}

bool BetterPlan(const Plan& a, const Plan& b) {
    if (a.Won != b.Won) return a.Won;
    if (a.Survivors != b.Survivors) return a.Survivors > b.Survivors;
    return a.Cells < b.Cells;
}

namespace {
uint64_t goneMask(const ModelState& s) {
    uint64_t m = 0;
    for (size_t i = 0; i < s.Gone.size() && i < 64; ++i)
        if (s.Gone[i]) m |= uint64_t(1) << i;
    return m;
}

Plan planOf(const ModelState& s) {
    Plan p;
    p.Digs = s.Digs;
    p.Won = s.Result == ModelState::Won;
    p.Survivors = p.Won ? s.Crowd : 0;
    p.Cells = s.CellsDug;
    return p;
}
}  // namespace

std::vector<Plan> SearchPlans(const LevelModel& model, size_t keep) {
    std::vector<Plan> leaves;
    // A state is the crowds gone and where the player's crowd stands; the
    // first way there is kept (the ground dug on the way differs only a little).
    std::unordered_set<uint64_t> seen;
    const int n = int(model.Crowds().size());
    auto search = [&](auto&& self, const ModelState& s) -> void {
        for (int t = 1; t < n; ++t) {
            if (s.Gone[size_t(t)]) continue;
            ModelState child = s;
            if (!model.DigTo(child, t)) continue;
            model.Settle(child);
            if (child.Result != ModelState::Running) {
                leaves.push_back(planOf(child));
                continue;
            }
            // Gates used change what the crowd counts, so they tell states apart too.
            uint64_t key = (goneMask(child) * 64 + uint64_t(child.At)) ^ (uint64_t(child.GatesUsed) << 48);
            if (!seen.insert(key).second) continue;
            self(self, child);
        }
    };
    ModelState root = model.Start();
    model.Settle(root);
    if (root.Result != ModelState::Running) leaves.push_back(planOf(root));
    else search(search, root);
    std::stable_sort(leaves.begin(), leaves.end(), BetterPlan);
    std::vector<Plan> best;
    std::set<std::vector<int>> kept;
    for (auto& p : leaves) {
        if (best.size() >= keep) break;
        if (kept.insert(p.Digs).second) best.push_back(p);
    }
    return best;
}

OrderCount CountWinningOrders(const LevelModel& model, uint64_t seed, int samples) {
    const int k = model.Targets();
    OrderCount count;
    if (k <= 0) return count;
    std::vector<long> fact(size_t(k) + 1, 1);
    bool small = true;
    for (int i = 1; i <= k; ++i) {
        if (fact[size_t(i) - 1] > 5040) small = false;
        fact[size_t(i)] = std::min(fact[size_t(i) - 1] * i, 1L << 40);
    }
    small = small && fact[size_t(k)] <= 5040;
    const int n = k + 1;
    if (small) {
        // The tree of orders: each dig extends the visits by what the routing
        // does; every order that starts with those visits is produced.
        auto settled = [&](const ModelState& s) {
            long rest = fact[size_t(k) - s.Visits.size()];
            count.Produced += rest;
            if (s.Result == ModelState::Won) count.Won += rest;
        };
        auto walk = [&](auto&& self, const ModelState& s) -> void {
            if (s.Result != ModelState::Running) return settled(s);
            for (int t = 1; t < n; ++t) {
                if (s.Gone[size_t(t)]) continue;
                ModelState child = s;
                if (!model.DigTo(child, t)) continue;
                model.Settle(child);
                // Another crowd came first: that order begins with it, and the dig to it counts it.
                if (child.Visits.size() == s.Visits.size() || child.Visits[s.Visits.size()] != t) continue;
                if (child.Result == ModelState::Running && child.Visits.size() == size_t(k)) continue;
                self(self, child);
            }
        };
        ModelState root = model.Start();
        model.Settle(root);
        walk(walk, root);
        return count;
    }
    count.Sampled = true;
    std::mt19937_64 rng(seed);
    std::vector<int> order(static_cast<size_t>(k), 0);
    // Sampled orders share their first few visits: the states after the
    // first digs are kept (a few thousand boards at most).
    constexpr size_t kKeptDepth = 4;
    std::map<std::vector<int>, ModelState> kept;
    ModelState root = model.Start();
    model.Settle(root);
    for (int s = 0; s < samples; ++s) {
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), rng);
        ModelState st = root;
        bool produced = LevelModel::Follows(st, order);
        while (produced && st.Result == ModelState::Running) {
            int next = order[st.Visits.size()];
            std::vector<int> key(order.begin(), order.begin() + long(st.Visits.size()) + 1);
            if (auto it = kept.find(key); it != kept.end()) {
                st = it->second;
            } else {
                if (!model.DigTo(st, next)) {
                    produced = false;
                    st.Result = ModelState::Stuck;
                }
                else model.Settle(st);
                if (key.size() <= kKeptDepth) kept.emplace(std::move(key), st);
            }
            if (st.Result == ModelState::Stuck) produced = false;
            produced = produced && LevelModel::Follows(st, order) &&
                       (st.Result != ModelState::Running || st.Visits.size() < size_t(k));
        }
        if (!produced) continue;
        ++count.Produced;
        if (st.Result == ModelState::Won) ++count.Won;
    }
    return count;
}

// The distance of two levels, 0 for the same level, about 1 for unrelated ones:
//   0.6 * crowds + 0.25 * ground + 0.15 * mechanics, where
// - crowds: the crowds of each kind paired up cheapest first, a pair costing
//   its distance on the board (in board widths) plus its relative size
//   difference, each crowd left without a partner of its kind costing 1; the
//   sum over the larger number of crowds;
// - ground: the board in blocks of 8 x 8 cells, each block marked for rock
//   and for pre-cut channels (dug cells away from any crowd), border ring
//   left out; 1 minus the shared marks over all marks (0 for two bare boards);
// - mechanics: 1 minus the shared names over all names (0 when neither has one).
double LayoutDistance(const LevelLayout& a, const LevelLayout& b) {
    const double wide = double(std::max({a.Size, b.Size, 1}));
    double crowdCost = 0;
    size_t most = std::max(a.Crowds.size(), b.Crowds.size());
    std::map<std::string, std::pair<std::vector<const LayoutCrowd*>, std::vector<const LayoutCrowd*>>> byKind;
    for (auto& c : a.Crowds) byKind[c.Kind].first.push_back(&c);
    for (auto& c : b.Crowds) byKind[c.Kind].second.push_back(&c);
    for (auto& [kind, lists] : byKind) {
        auto& [as, bs] = lists;
        struct Pair {
            double cost;
            size_t i, j;
        };
        std::vector<Pair> pairs;
        for (size_t i = 0; i < as.size(); ++i)
            for (size_t j = 0; j < bs.size(); ++j) {
                double d = std::hypot(double(as[i]->Cell.x - bs[j]->Cell.x), double(as[i]->Cell.y - bs[j]->Cell.y)) / wide;
                double size = double(std::abs(as[i]->Size - bs[j]->Size)) / double(std::max({as[i]->Size, bs[j]->Size, 1}));
                pairs.push_back({d + size, i, j});
            }
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.cost < y.cost; });
        std::vector<uint8_t> usedA(as.size(), 0), usedB(bs.size(), 0);
        size_t matched = 0;
        for (auto& p : pairs) {
            if (usedA[p.i] || usedB[p.j]) continue;
            usedA[p.i] = usedB[p.j] = 1;
            crowdCost += std::min(p.cost, 1.0);
            ++matched;
        }
        crowdCost += double(as.size() + bs.size() - 2 * matched);
    }
    double crowds = most ? crowdCost / double(most) : 0.0;

    auto marks = [](const LevelLayout& l) {
        std::set<std::pair<int, int>> out;  // (block index, 0 rock / 1 channel)
        const int n = l.Size;
        auto nearCrowd = [&](int x, int y) {
            for (auto& c : l.Crowds)
                if (std::abs(c.Cell.x - x) <= 5 && std::abs(c.Cell.y - y) <= 5) return true;
            return false;
        };
        for (int x = 1; x + 1 < n; ++x)
            for (int y = 1; y + 1 < n; ++y) {
                int block = (x * 8 / n) * 8 + (y * 8 / n);
                if (l.Blocked(x, y)) out.insert({block, 0});
                else if (l.Dug(x, y) && !nearCrowd(x, y)) out.insert({block, 1});
            }
        return out;
    };
    auto jaccard = [](const auto& x, const auto& y) {
        size_t shared = 0;
        for (auto& e : x) shared += y.count(e);
        size_t all = x.size() + y.size() - shared;
        return all ? 1.0 - double(shared) / double(all) : 0.0;
    };
    double ground = jaccard(marks(a), marks(b));
    std::set<std::string> ma(a.Mechanics.begin(), a.Mechanics.end()), mb(b.Mechanics.begin(), b.Mechanics.end());
    double mechanics = jaccard(ma, mb);
    return 0.6 * crowds + 0.25 * ground + 0.15 * mechanics;
}

std::vector<std::string> LevelChecks(const GradeFigures& f) {
    std::vector<std::string> why;
    char buf[160];
    if (f.PlannerRuns < kPlannerSeeds || f.PlannerWins < f.PlannerRuns) {
        std::snprintf(buf, sizeof buf, "planner: wins %d of %d seeds, not %d of %d", f.PlannerWins, f.PlannerRuns,
                      kPlannerSeeds, kPlannerSeeds);
        why.push_back(buf);
    }
    if (f.PlannerSeconds < 15 || f.PlannerSeconds > 120) {
        std::snprintf(buf, sizeof buf, "time: the planner's level takes %.1f s, not 15-120 s", f.PlannerSeconds);
        why.push_back(buf);
    }
    if (f.GreedyWins > 0) why.push_back("greedy: digging straight at the nearest enemy wins");
    if (f.RuleWins > 0 && f.DigAllWins > 0) why.push_back("rule and digAll: both win, one of them must lose");
    if (f.NearestLevel >= 0 && f.NearestDistance < kNearCopyDistance) {
        std::snprintf(buf, sizeof buf, "near-copy: of level %d (distance %.2f, under %.2f)", f.NearestLevel + 1,
                      f.NearestDistance, kNearCopyDistance);
        why.push_back(buf);
    }
    return why;
}

}  // namespace burrow
