#pragma once
// The grader's model of a level: the board as cells, the crowds as numbers,
// and the routing and fight rules of the game played out order by order
// without the engine. The planner searches it; winningOrders counts on it;
// what it finds is then played for real.
//
// A move is one trench dug from the player's dug network to one crowd,
// keeping clear of every other crowd's dug ground; the crowd then walks to
// the nearest crowd it can reach (straight line, ties to the earlier one),
// and on from there while anything stays reachable.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/LevelLayout.h"
#include "tools/Trench.h"

namespace burrow {

struct ModelCrowd {
    enum Kind { Player, Neutral, Enemy, Boss } Kind = Neutral;
    int Size = 0;  ///< characters, or the boss's health
    engine::GridPoint Cell;
    float GuardRadius = 0;  ///< a guard's pit radius in cells; 0: no guard
    bool Hunter = false;
};

struct ModelGate {
    enum Effect { Add, Double, Remove } Effect = Add;
    int Amount = 0;
    engine::GridPoint From, To;
    bool Covers(engine::GridPoint p) const {
        return p.x >= std::min(From.x, To.x) && p.x <= std::max(From.x, To.x) && p.y >= std::min(From.y, To.y) &&
               p.y <= std::max(From.y, To.y);
    }
};

struct ModelState {
    DigGrid Grid;
    std::vector<uint8_t> Gone;  ///< per crowd (index 0 is the player's): eaten or beaten
    int Crowd = 0;              ///< the player's characters
    int At = 0;                 ///< where the player's crowd stands: a crowd's index
    int CellsDug = 0;           ///< sand cells the brush turned dug so far
    uint32_t GatesUsed = 0;     ///< per gate, by bit: it has fired
    enum Outcome { Running, Won, Lost, Stuck } Result = Running;
    std::vector<int> Visits;  ///< crowds visited, in order
    std::vector<int> Digs;    ///< crowds a trench was dug to, in order
};

class LevelModel {
public:
    explicit LevelModel(const LevelLayout& layout);

    ModelState Start() const;
    int Targets() const { return int(crowds.size()) - 1; }
    const std::vector<ModelCrowd>& Crowds() const { return crowds; }

    /// The crowd the routing sends the player's crowd to now, or -1.
    int Reachable(const ModelState& s) const;
    /// Digs a trench to crowd target; false (state unchanged) when no trench
    /// keeps clear of the other crowds.
    bool DigTo(ModelState& s, int target) const;
    /// Walks to every crowd the routing reaches, one after another, fighting
    /// and eating, until nothing is reachable or the level is over.
    void Settle(ModelState& s) const;
    /// Plays a list of crowds to dig to (visited ones are skipped); the
    /// state where it ends.
    ModelState PlayDigs(const std::vector<int>& digs) const;

    /// The visiting order as far as it was played; true when s's visits
    /// began as order does.
    static bool Follows(const ModelState& s, const std::vector<int>& order);

private:
    // What a visit does to the player's crowd. The base rules: a neutral
    // crowd joins, an enemy is fought one against one, the boss needs more
    // characters than its health. Mechanics add their rules here.
    void visit(ModelState& s, int crowd) const;
    // Mechanics: a standing guard's pit keeps the walk to anything but the
    // guard out; gates on the walk change the crowd once; a hunter joined to
    // the crowd's ground comes out and is met first; a dig budget caps what
    // the trenches may cost.
    bool inGuardZone(const ModelState& s, engine::GridPoint p, int except) const;
    void walkFlood(const ModelState& s, engine::GridPoint from, int except, std::vector<uint8_t>& out) const;
    bool anyGuard(const ModelState& s) const;
    int joinedHunter(const ModelState& s) const;
    void walkGates(ModelState& s, int to) const;

    std::vector<ModelCrowd> crowds;
    std::vector<ModelGate> gates;
    int digBudget = -1;
    DigGrid start;
};

/// A plan and how it played on the model.
struct Plan {
    std::vector<int> Digs;
    bool Won = false;
    int Survivors = 0;
    int Cells = 0;
};
/// Ranks plans: a win, then more survivors, then fewer cells dug.
bool BetterPlan(const Plan& a, const Plan& b);

/// The best few plans on the model, best first.
std::vector<Plan> SearchPlans(const LevelModel& model, size_t keep);

struct OrderCount {
    long Produced = 0, Won = 0;  ///< orders digging can produce, and of those that win
    bool Sampled = false;        ///< a seeded sample instead of every order
    double Share() const { return Produced ? double(Won) / double(Produced) : 0.0; }
};
/// Every visiting order when there are at most 7! of them, else `samples`
/// orders drawn with seed.
OrderCount CountWinningOrders(const LevelModel& model, uint64_t seed = 1, int samples = 2000);

/// How far apart two levels are (0: the same level). See the .cpp.
double LayoutDistance(const LevelLayout& a, const LevelLayout& b);
/// Below this distance two levels are near-copies.
constexpr double kNearCopyDistance = 0.45;

/// What a level must be, from its grade's figures.
struct GradeFigures {
    int PlannerRuns = 0, PlannerWins = 0;
    double PlannerSeconds = 0;  ///< the planner's median time to the outcome
    int GreedyWins = 0, RuleWins = 0, DigAllWins = 0;
    /// The nearest other level: its zero-based index (-1: none) and distance.
    int NearestLevel = -1;
    double NearestDistance = 1e9;
};
/// The planner wins every seed, in 15-120 s; greedy loses; rule or digAll
/// loses; no near-copy. One sentence per broken rule, naming it.
std::vector<std::string> LevelChecks(const GradeFigures& f);
constexpr int kPlannerSeeds = 5;

}  // namespace burrow
