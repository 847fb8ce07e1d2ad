#pragma once
// Makes level sketches from a seed: rock bands with gaps, pits, crowds and
// the mechanics a world allows, with crowd sizes chosen on the grader's model
// so that the best order wins by a few characters and the naive ones lose.
// The same seed and tier give the same sketch on every machine. The real
// grader still has the last word (`burrow levels generate` keeps only what it
// finds ok).

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Result.h"

#include "tools/LevelLayout.h"
#include "tools/LevelSketch.h"

namespace burrow {

/// What a tier (the world number, 2..10) lets a generated level use, and how
/// hard it makes it. One row per tier in LevelGenerator.cpp.
struct GeneratorTier {
    int Tier = 2;
    bool Guards = false, Gates = false, Hunters = false, Budget = false, Boss = false;
    /// The mechanic the tier's world brings in: every level of the tier uses it ("" for none).
    std::string Featured;
    int MinTargets = 4, MaxTargets = 5;  ///< crowds besides the player's. [Limit: 2 <= min <= max <= 8]
    int MinMargin = 1, MaxMargin = 3;    ///< the best plan's survivors. [Limit: 1 <= min <= max]
    int MinBands = 1, MaxBands = 2;      ///< rock bands across the board. [Limit: 0..3]
    float TrapChance = 0.5f;             ///< a pre-cut channel joining a neutral crowd to an enemy. [Limit: 0..1]
    /// The share of levels drawn for the rule player to lose; the others it
    /// wins, and digging to everything at once loses. Casual players lose
    /// nearly every level the rule loses: this is the tier's difficulty knob. [Limit: 0..1]
    float RuleLoses = 0.5f;
};

/// The row of tier; tiers outside 2..10 are clamped into it.
const GeneratorTier& TierRules(int tier);

/// The layout the grader's model reads, straight from a sketch (no game run):
/// the board's cells with the border ring and obstacle markers blocked, and
/// the crowds in routing order. Screen points are left at zero.
LevelLayout SketchLayout(const LevelSketch& sketch);

/// How the model expects a sketch to play: the planner with the sketch's own
/// crowd, the naive orders with power characters more (the most the player's
/// Power adds in the level's world: the level must stay a puzzle for them).
struct SketchForecast {
    bool PlannerWins = false;
    int Margin = 0;            ///< the best plan's survivors (0 when it does not win)
    int Cells = 0;             ///< sand the best plan digs
    std::vector<int> PlanDigs;  ///< crowds (1-based, routing order) the best plan digs to
    bool RuleWins = false;     ///< the bot's rule: every neutral crowd first, then the weakest enemy
    bool GreedyWins = false;   ///< straight at the nearest enemy first, then the rule
    /// Every crowd joined at once: the crowd then takes the nearest each time
    /// (counted on the crowds alone, gates and guards aside).
    bool DigAllWins = false;
};
SketchForecast ForecastSketch(const LevelSketch& sketch, int power = 0);

/// The Power a tier's levels are graded at besides 0: a level of world t is
/// at most level 10t, where Power adds at most t characters (never above 10).
int TierPower(int tier);

/// A sketch for tier from seed, deterministic. It is the first candidate
/// whose forecast (at TierPower) has the planner win by the tier's margin and
/// the rule and greedy lose; when no candidate gets there in the attempts allowed, the
/// nearest miss (which the grader then turns down).
LevelSketch GenerateSketch(uint64_t seed, int tier);

/// A candidate of a run of the generator: its name (from the tier, the seed
/// and its place in the run) and its sketch.
struct GeneratedLevel {
    std::string Name;
    int Index = 0;  ///< its place in the run, from 0; Index + 1 seeds its template's scenery
    LevelSketch Sketch;
};
/// What the grader made of a candidate: kept only when ok; Summary says why
/// not, or gives the figures of one that is.
struct CandidateGrade {
    bool Ok = false;
    std::string Summary;
};
/// Grades a batch of candidates, one grade each in the same order; kept are
/// the levels this run kept before the batch (a candidate must be no
/// near-copy of them, nor of an ok candidate before it in the batch).
using GradeCandidates = std::function<std::vector<CandidateGrade>(const std::vector<GeneratedLevel>& batch,
                                                                  const std::vector<GeneratedLevel>& kept)>;

struct GenerateRequest {
    uint64_t Seed = 1;
    int Tier = 2;        ///< [Limit: 2..10]
    int Count = 1;       ///< levels to keep. [Limit: >= 1]
    int Candidates = 0;  ///< candidates tried at most; 0: 4 * Count + 4
    std::string OutDir;  ///< gets sketches/, templates/levels/ and boards/ of every kept level
};

/// The candidates of a run, in order: the same request gives the same names and sketches.
GeneratedLevel GenerateCandidate(uint64_t seed, int tier, int index);

/// Draws candidates in order, grades them in batches with grade and writes
/// each ok one's sketch, template and board under OutDir until Count are
/// kept or the candidates run out; one line per candidate on log (kept, or
/// why not). The levels kept; an error when a file could not be written.
engine::Result<int> GenerateLevels(const GenerateRequest& request, const GradeCandidates& grade, std::ostream& log);

}  // namespace burrow
