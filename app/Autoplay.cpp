// The autoplay bot: plays a level with the pointer as a person would. It
// picks the next target in a winning order (collectable crowds first, then
// enemies smaller than the player's crowd, the boss last), plans a channel on
// the board from the player's crowd to that target that keeps clear of every
// crowd it does not want yet, and drags the pointer along it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

#include "app/GameProbe.h"
#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "flow/GameManager.h"
#include "flow/ScreenHold.h"
#include "tools/PlayerHand.h"

namespace burrow {

using engine::GridPoint;
using engine::Vec2;
using engine::Vec3;
using Status = CharacterCell::CurentStatus;

namespace {

constexpr float kPatience = 3.0f;  // game seconds to wait for the crowd to set off
// Negative so that one test, c < 0, rejects a cell in the search; real step costs are 1 or more.
constexpr int kBlockedCost = -1;

class Bot : public Autoplay {
public:
    void Step(engine::Scene&) override {
        if (ProbeOutcome() != "running") {
            release();
            return;
        }
        // A panel over the level (the welcome back, the daily reward): the bot
        // closes it as a player would, with its main button.
        if (ScreenHold::Any()) {
            release();
            ScreenHold::DismissTop();
            return;
        }
        auto* base = BaseCellController::Instance.Get();
        auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
        auto* brush = DrowPatchController::Instance.Get();
        if (!base || !board || !brush || !base->BaseCell || !brush->RenderTransform ||
            !engine::SceneCamera::Main() || engine::Time::GameTime() < kHandStartDelay) {
            release();
            return;
        }
        if (!stroke.empty()) {
            drag();
            return;
        }
        CharacterCell* home = base->BaseCell.Get();
        if (home->curentStatus != Status::Free || home->CurentCharacters.empty()) {
            release();
            waitingSince = -1;
            return;
        }
        // The crowd is idle: after a stroke give the routing a moment to pick the channel up.
        if (waitingSince >= 0 && engine::Time::GameTime() - waitingSince < kPatience) return;
        CharacterCell* target = chooseTarget(*base);
        if (!target) return;
        plan(*base, *board, *brush, target);
        waitingSince = engine::Time::GameTime();
    }

private:
    CharacterCell* chooseTarget(BaseCellController& base) {
        CharacterCell* home = base.BaseCell.Get();
        CharacterCell* target = RuleTarget(base, home->PointPosition());
        if (target && target->CellType == CharacterType::Enemy && target->BossCell &&
            CrowdStrength(target) >= CrowdSize(home))
            engine::Log::Info("autoplay: the boss is too strong for the crowd; trying anyway");
        return target;
    }

    // Board cells of a world point, as the brush maps them.
    static GridPoint cellOf(Vec3 world, DrowPatchController& brush) {
        Vec3 o = brush.RenderTransform->transform()->Position();
        Vec3 s = brush.RenderTransform->transform()->LocalScale();
        return {int(std::lround((world.x - o.x) / s.x)), int(std::lround((world.z - o.z) / s.z))};
    }
    void plan(BaseCellController& base, TestCreateMultipleNodeRenderer& board, DrowPatchController& brush,
              CharacterCell* target) {
        const int n = board.AmountOnRow;
        auto inside = [&](GridPoint p) { return p.x >= 0 && p.y >= 0 && p.x < n && p.y < n; };
        auto cell = [&](GridPoint p) -> MeshCreator* {
            auto& m = board.Meshes;
            size_t i = size_t(board.GetNormalIndex(p.x, p.y));
            return i < m.size() ? m[i].Get() : nullptr;
        };
        auto dug = [&](GridPoint p) { return inside(p) && board.IsDrowed(p); };
        auto blocked = [&](GridPoint p) {
            MeshCreator* c = inside(p) ? cell(p) : nullptr;
            return !c || c->Blocked;
        };

        // Forbidden: near any crowd we do not want yet, or near the ground dug around it.
        std::vector<uint8_t> avoid(size_t(n) * n, 0);
        const int margin = brush.PixelSize + 2;
        CharactersController* lead = nullptr;
        for (auto& ch : base.BaseCell->CurentCharacters)
            if ((lead = ch.Get())) break;
        if (!lead) return;
        GridPoint start = cellOf(lead->transform()->Position(), brush);
        GridPoint goal = cellOf(target->PointPosition(), brush);
        std::vector<uint8_t> ours(size_t(n) * n, 0);
        auto flood = [&](GridPoint from, std::vector<uint8_t>& mark) {
            std::vector<GridPoint> stack;
            if (dug(from)) stack.push_back(from);
            while (!stack.empty()) {
                GridPoint p = stack.back();
                stack.pop_back();
                size_t i = size_t(p.x) * n + p.y;
                if (mark[i]) continue;
                mark[i] = 1;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        GridPoint q{p.x + dx, p.y + dy};
                        if (dug(q) && !mark[size_t(q.x) * n + q.y]) stack.push_back(q);
                    }
            }
        };
        flood(cellOf(base.BaseCell->PointPosition(), brush), ours);
        flood(start, ours);
        auto spread = [&](GridPoint p) {
            for (int dx = -margin; dx <= margin; ++dx)
                for (int dy = -margin; dy <= margin; ++dy) {
                    GridPoint q{p.x + dx, p.y + dy};
                    if (inside(q)) avoid[size_t(q.x) * n + q.y] = 1;
                }
        };
        for (auto& r : base.AnotherCells) {
            CharacterCell* c = r.Get();
            if (!c || c == target || c->curentStatus != Status::Free) continue;
            std::vector<uint8_t> theirs(size_t(n) * n, 0);
            GridPoint p = cellOf(c->PointPosition(), brush);
            flood(p, theirs);
            spread(p);
            for (int i = 0; i < n * n; ++i)
                if (theirs[size_t(i)] && !ours[size_t(i)]) spread(board.GetPositionIndex(i));
        }

        // A* on the board: dug ground is cheap to reuse, rock cannot be dug.
        auto cost = [&](GridPoint p) {
            if (!inside(p) || blocked(p)) return kBlockedCost;
            if (avoid[size_t(p.x) * n + p.y] && !ours[size_t(p.x) * n + p.y]) return kBlockedCost;
            return dug(p) ? 1 : 4;
        };
        std::vector<int> dist(size_t(n) * n, std::numeric_limits<int>::max());
        std::vector<int> prev(size_t(n) * n, -1);
        using Item = std::pair<int, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        auto h = [&](GridPoint p) { return 3 * std::max(std::abs(p.x - goal.x), std::abs(p.y - goal.y)); };
        if (!inside(start) || !inside(goal)) return;
        dist[size_t(start.x) * n + start.y] = 0;
        open.push({h(start), start.x * n + start.y});
        bool found = false;
        while (!open.empty()) {
            auto [f, i] = open.top();
            open.pop();
            GridPoint p = board.GetPositionIndex(i);
            int d = dist[size_t(i)];
            if (f - h(p) > d) continue;
            if (std::max(std::abs(p.x - goal.x), std::abs(p.y - goal.y)) <= 1) {
                goal = p;
                found = true;
                break;
            }
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (!dx && !dy) continue;
                    GridPoint q{p.x + dx, p.y + dy};
                    int c = (std::abs(q.x - goal.x) <= margin && std::abs(q.y - goal.y) <= margin && inside(q) &&
                             !blocked(q))
                                ? 1  // the target's own surroundings are where we are going
                                : cost(q);
                    if (c < 0) continue;
                    c = c * (dx && dy ? 14 : 10) / 10;
                    size_t qi = size_t(q.x) * n + q.y;
                    if (d + c < dist[qi]) {
                        dist[qi] = d + c;
                        prev[qi] = i;
                        open.push({d + c + h(q), int(qi)});
                    }
                }
        }
        if (!found) {
            engine::Log::Warning("autoplay: no channel can reach the next target");
            return;
        }
        std::vector<GridPoint> path;
        for (int i = goal.x * n + goal.y; i >= 0; i = prev[size_t(i)]) path.push_back(board.GetPositionIndex(i));
        std::reverse(path.begin(), path.end());
        path.push_back(cellOf(target->PointPosition(), brush));
        // Only the stretch that is not dug yet needs the finger.
        size_t first = 0;
        while (first + 1 < path.size() && dug(path[first + 1])) ++first;
        stroke.clear();
        for (size_t i = first; i < path.size(); ++i) stroke.push_back({float(path[i].x), float(path[i].y)});
        progress = 0;
    }

    void drag() {
        if (DragStroke(stroke, progress)) return;
        stroke.clear();
        release();
    }

    void release() { ReleasePointer(); }

    std::vector<Vec2> stroke;  // board cells
    float progress = 0;
    float waitingSince = -1;
};

}  // namespace

std::unique_ptr<Autoplay> MakeAutoplay() { return std::make_unique<Bot>(); }

}  // namespace burrow
