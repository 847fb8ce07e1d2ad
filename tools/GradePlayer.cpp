#include "tools/GradePlayer.h"

#include <algorithm>

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/Gate.h"
#include "digging/DrowPatchController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/SceneCamera.h"
#include "flow/GameManager.h"
#include "tools/PlayerHand.h"
#include "tools/Trench.h"

namespace burrow {

using engine::GridPoint;
using engine::Vec2;
using engine::Vec3;
using Status = CharacterCell::CurentStatus;

namespace {

constexpr float kSettle = 0.5f;  // game seconds after a stroke for the routing to pick the channel up
constexpr int kTries = 3;        // strokes at one crowd before the player gives up on it

bool open(const CharacterCell* c) { return c && c->curentStatus == Status::Free && c->CellType != CharacterType::None; }
bool isEnemy(const CharacterCell* c) { return c->CellType == CharacterType::Enemy; }

bool levelOver() {
    auto* gm = GameManager::Instance.Get();
    return gm && !gm->GamIsPlaing;
}

int dugCells() {
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    int n = 0;
    if (board)
        for (auto& cell : board->Meshes)
            if (cell && cell->Drowed) ++n;
    return n;
}

GridPoint cellOf(Vec3 world, DrowPatchController& brush) { return brush.CalculatePoint(world); }

DigGrid snapshot(TestCreateMultipleNodeRenderer& board) {
    DigGrid g;
    g.N = board.AmountOnRow;
    g.Cells.assign(size_t(g.N) * size_t(g.N), DigGrid::Rock);
    for (size_t i = 0; i < g.Cells.size() && i < board.Meshes.size(); ++i) {
        MeshCreator* c = board.Meshes[i].Get();
        if (!c || c->Blocked) continue;
        g.Cells[i] = c->Drowed ? DigGrid::Dug : DigGrid::Sand;
    }
    return g;
}

}  // namespace

bool KnownPersona(const std::string& name) {
    return name == "planner" || name == "rule" || name == "greedy" || name == "digAll" || name == "casual";
}

GradePlayer::GradePlayer(PlayerSetup s)
    : setup(std::move(s)), rng(setup.Seed * 0x9e3779b97f4a7c15ULL + 17), startedAt(engine::Time::GameTime()) {}
GradePlayer::~GradePlayer() = default;

CharacterCell* GradePlayer::chooseTarget() {
    auto* base = BaseCellController::Instance.Get();
    CharacterCell* home = base->BaseCell.Get();
    Vec3 from = home->PointPosition();
    for (auto& ch : home->CurentCharacters)
        if (ch) {
            from = ch->transform()->Position();
            break;
        }
    std::vector<CharacterCell*> free;
    for (auto& r : base->AnotherCells)
        if (open(r.Get())) free.push_back(r.Get());
    if (free.empty()) return nullptr;
    auto byDistance = [&](std::vector<CharacterCell*> cells) {
        // Straight lines, ties to the earlier cell, as the routing measures.
        std::stable_sort(cells.begin(), cells.end(), [&](CharacterCell* a, CharacterCell* b) {
            return Vec3::Distance(from, a->PointPosition()) < Vec3::Distance(from, b->PointPosition());
        });
        return cells;
    };
    // Today's bot, which measures from the crowd's home point (the cell's
    // point), not from wherever its first character stands.
    auto rule = [&] { return RuleTarget(*base, home->PointPosition()); };
    const std::string& p = setup.Persona;
    if (p == "planner") {
        auto* base2 = BaseCellController::Instance.Get();
        for (int i : setup.Digs) {
            if (i < 1 || size_t(i) > base2->AnotherCells.size()) continue;
            CharacterCell* c = base2->AnotherCells[size_t(i) - 1].Get();
            if (open(c)) return c;
        }
        return nullptr;
    }
    if (p == "greedy") {
        // Straight at the nearest enemy or the boss first; what is left after
        // that, as the rule would.
        if (!charged)
            for (CharacterCell* c : byDistance(free))
                if (isEnemy(c)) {
                    charged = true;
                    return c;
                }
        return rule();
    }
    if (p == "casual") {
        CharacterCell* meant = rule();
        std::uniform_real_distribution<double> coin(0, 1);
        if (coin(rng) < CasualHabits::SecondNearest) {
            auto near = byDistance(free);
            if (near.size() >= 2) return near[1];
        }
        return meant;
    }
    return rule();
}

bool GradePlayer::plan(CharacterCell* target, bool keepClear) {
    auto* base = BaseCellController::Instance.Get();
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    auto* brush = DrowPatchController::Instance.Get();
    DigGrid grid = snapshot(*board);
    const size_t cells = grid.Cells.size();
    std::vector<uint8_t> ours(cells, 0), goal(cells, 0), others(cells, 0), forbidden(cells, 0);
    CharacterCell* home = base->BaseCell.Get();
    grid.Flood(cellOf(home->PointPosition(), *brush), ours);
    for (auto& ch : home->CurentCharacters)
        if (ch) {
            grid.Flood(cellOf(ch->transform()->Position(), *brush), ours);
            break;
        }
    GridPoint t = cellOf(target->PointPosition(), *brush);
    grid.Flood(t, goal);
    if (grid.Inside(t)) goal[grid.Index(t)] = 1;
    if (keepClear) {
        for (auto& r : base->AnotherCells) {
            CharacterCell* c = r.Get();
            if (!open(c) || c == target) continue;
            GridPoint p = cellOf(c->PointPosition(), *brush);
            if (grid.Inside(p) && goal[grid.Index(p)]) continue;  // it comes with the target
            grid.Flood(p, others);
            if (grid.Inside(p)) others[grid.Index(p)] = 1;
        }
        SpreadKeepOut(grid, others, forbidden);
    }
    std::vector<GridPoint> path;
    if (setup.Persona == "planner") {
        // The planner goes round the gates that would take characters, where it can (as its model does).
        std::vector<uint8_t> offGates = forbidden;
        bool any = false;
        if (engine::Scene* scene = engine::Scene::Current())
            for (Gate* g : scene->FindObjectsOfType<Gate>())
                if (!g->Used() && g->Effect == Gate::GateEffect::Remove) {
                    KeepOffCells(grid, g->From, g->To, offGates);
                    any = true;
                }
        if (any) path = FindTrench(grid, ours, goal, offGates);
        if (!path.empty() && brush->DigBudget >= 0) {
            // A way round that costs more dirt than is left is no way (as in the model).
            std::vector<GridPoint> round = path;
            round.push_back(t);
            DigGrid after = grid;
            if (after.Dig(round) > brush->DigBudget) path.clear();
        }
    }
    if (path.empty()) path = FindTrench(grid, ours, goal, forbidden);
    if (path.empty()) return false;
    path.push_back(t);
    // Only the stretch that is not dug yet needs the finger.
    size_t first = 0;
    while (first + 1 < path.size() && grid.IsDug(path[first + 1])) ++first;
    std::vector<Vec2> line;
    for (size_t i = first; i < path.size(); ++i) line.push_back({float(path[i].x), float(path[i].y)});
    if (setup.Persona == "casual" && line.size() > 2) {
        // A hand that wanders: offsets drawn every few cells and blended in
        // between, none at the stroke's ends (it starts in the channel and
        // ends on the crowd).
        std::normal_distribution<float> wander(0, CasualHabits::WanderCells);
        constexpr size_t kKnot = 6;
        std::vector<Vec2> knots;
        for (size_t i = 0; i <= line.size() / kKnot + 1; ++i) knots.push_back({wander(rng), wander(rng)});
        float last = float(board->AmountOnRow - 1);
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            size_t k = i / kKnot;
            float f = float(i % kKnot) / float(kKnot);
            Vec2 off = knots[k] + (knots[k + 1] - knots[k]) * f;
            float taper = std::min({1.f, float(i) / 3.f, float(line.size() - 1 - i) / 3.f});
            line[i] = {std::clamp(line[i].x + off.x * taper, 0.f, last), std::clamp(line[i].y + off.y * taper, 0.f, last)};
        }
    }
    if (setup.Persona == "digAll") queued.push_back(std::move(line));
    else stroke = std::move(line);
    progress = 0;
    return true;
}

void GradePlayer::drag() {
    if (DragStroke(stroke, progress)) return;
    stroke.clear();
    release();
    float pause = kSettle;
    if (setup.Persona == "casual") {
        std::uniform_real_distribution<float> rest(CasualHabits::PauseMin, CasualHabits::PauseMax);
        pause = rest(rng);
    }
    readyAt = engine::Time::GameTime() + pause;
}

void GradePlayer::release() { ReleasePointer(); }

void GradePlayer::watch() {
    auto* base = BaseCellController::Instance.Get();
    if (!base || !base->BaseCell) return;
    // Counted once the board data has loaded: pre-cut pits and channels are not the player's digging.
    if (dugAtStart < 0 && engine::Time::GameTime() >= kHandStartDelay) dugAtStart = dugCells();
    if (outcomeAt >= 0) return;
    if (levelOver()) {
        outcomeAt = engine::Time::GameTime();
        auto* gm = GameManager::Instance.Get();
        if (gm->HasWon()) {
            margin = CrowdSize(base->BaseCell.Get());
        } else {
            // The enemy the crowd lost to: the one that shrank since the crowd last stood free.
            margin = 0;
            for (size_t i = 0; i < base->AnotherCells.size() && i < freeCounts.size(); ++i) {
                CharacterCell* c = base->AnotherCells[i].Get();
                if (c && isEnemy(c) && CrowdStrength(c) < freeCounts[i]) margin = freeCrowd - freeCounts[i];
            }
        }
        return;
    }
    if (base->BaseCell->curentStatus == Status::Free) {
        freeCrowd = CrowdSize(base->BaseCell.Get());
        freeCounts.clear();
        for (auto& r : base->AnotherCells) freeCounts.push_back(r ? CrowdStrength(r.Get()) : 0);
    }
}

void GradePlayer::Step() {
    watch();
    if (levelOver()) {
        release();
        return;
    }
    auto* base = BaseCellController::Instance.Get();
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    auto* brush = DrowPatchController::Instance.Get();
    if (!base || !board || !brush || !base->BaseCell || !brush->RenderTransform || !engine::SceneCamera::Main() ||
        engine::Time::GameTime() < kHandStartDelay) {
        release();
        return;
    }
    if (!stroke.empty()) {
        drag();
        return;
    }
    if (setup.Persona == "digAll") {
        if (!digAllPlanned) {
            // Every crowd joined at once, trench after trench from the network
            // as it grows, in the level's order.
            digAllPlanned = true;
            for (auto& r : base->AnotherCells)
                if (open(r.Get())) plan(r.Get(), false);
        }
        if (engine::Time::GameTime() < readyAt) return;
        if (!queued.empty()) {
            stroke = std::move(queued.front());
            queued.erase(queued.begin());
            progress = 0;
            // Strokes follow one another with no wait for the crowd.
            readyAt = -1;
            drag();
            return;
        }
        gaveUp = true;
        return;
    }
    CharacterCell* home = base->BaseCell.Get();
    if (home->curentStatus != Status::Free || home->CurentCharacters.empty()) {
        release();
        readyAt = std::max(readyAt, engine::Time::GameTime() + 0.1f);
        return;
    }
    if (engine::Time::GameTime() < readyAt) return;
    CharacterCell* target = chooseTarget();
    if (!target) {
        gaveUp = true;
        return;
    }
    tries = target == lastTarget ? tries + 1 : 1;
    lastTarget = target;
    if (tries > kTries || !plan(target, true)) {
        // No trench keeps clear of the others, or strokes did not reach it:
        // a person would cut straight at it in the end.
        if (tries > 2 * kTries || !plan(target, false)) {
            gaveUp = true;
            return;
        }
    }
    drag();
}

bool GradePlayer::Idle() const {
    auto* base = BaseCellController::Instance.Get();
    return gaveUp && stroke.empty() && queued.empty() &&
           (!base || !base->BaseCell || base->BaseCell->curentStatus == Status::Free);
}

PlayerResult GradePlayer::Result() const {
    PlayerResult r;
    auto* gm = GameManager::Instance.Get();
    if (outcomeAt >= 0 && gm) {
        r.Outcome = gm->HasWon() ? "won" : "lost";
        r.Seconds = outcomeAt - startedAt;
        r.Margin = margin;
    } else {
        r.Seconds = engine::Time::GameTime() - startedAt;
    }
    r.CellsDug = dugAtStart >= 0 ? dugCells() - dugAtStart : 0;
    return r;
}

}  // namespace burrow
