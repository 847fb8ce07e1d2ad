#include "crowds/FightLines.h"

#include <algorithm>
#include <cmath>

#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "engine/core/DrawnPlacement.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "flow/Easing.h"
#include "flow/GameManager.h"
#include "flow/UIManager.h"

using namespace engine;

BURROW_REGISTER(FightLines) {
    type.Field("LineUpSeconds", &FightLines::LineUpSeconds, {0.01, 10});
    type.Field("PushIn", &FightLines::PushIn, {0, 0.8});
    type.Field("PushInSeconds", &FightLines::PushInSeconds, {0.01, 10});
    type.Field("PushOutSeconds", &FightLines::PushOutSeconds, {0.01, 10});
}

namespace {
// Line geometry in figure heights: lanes side by side, the gap between a
// waiting fighter and the front, the gap a meeting pair keeps, rows behind.
constexpr float kLane = 0.6f, kMinLane = 0.3f, kWait = 0.55f, kMeet = 0.22f, kRow = 0.4f;
// A single row of lanes up to this many pairs; beyond, a second row staggered behind.
constexpr int kOneRow = 9;
constexpr float kFrontWidth = 4.5f;  // widest line, figure heights
// Arcs before the boss span this many degrees each way.
constexpr float kArcDegrees = 75;
// The survivors walk back onto their agents over this long once they move on.
constexpr float kReleaseSeconds = 0.4f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

Vec3 direction(Vec3 v, Vec3 fallback) {
    v = flat(v);
    float len = v.Length();
    return len > 1e-4f ? v * (1 / len) : fallback;
}

Vec3 centre(const std::vector<Ref<CharactersController>>& list, Vec3 fallback) {
    Vec3 sum{};
    int n = 0;
    for (const auto& r : list)
        if (r) sum += r->Position(), ++n;
    return n ? sum * (1.f / float(n)) : fallback;
}

float heightOf(const CharactersController* c, float fallback) {
    if (!c) return fallback;
    if (auto* f = c->gameObject()->GetComponent<FigureRenderer>()) return std::max(f->Height, 1e-3f);
    return fallback;
}

// Lanes of count fighters across the front, centred: the offset along the
// front and how many rows back from the first one.
struct Lane {
    float Across = 0;
    int Row = 0;
};
Lane laneOf(int index, int count, float lane) {
    if (count <= kOneRow) return {(float(index) - float(count - 1) / 2) * lane, 0};
    // Two rows: the second fills the gaps of the first, a row further back.
    int first = (count + 1) / 2;
    if (index < first) return {(float(index) - float(first - 1) / 2) * lane, 0};
    int second = count - first;
    return {(float(index - first) - float(second - 1) / 2) * lane + (second < first ? 0 : -lane / 2), 1};
}
}  // namespace

void FightLines::Awake() {
    Instance = this;
    Ref<FightLines> self(this);
    connections.clear();
    connections.emplace_back(FightController::Paired, [self](CharacterCell& base, CharacterCell& enemy) {
        if (self) self->paired(base, enemy);
    });
}

void FightLines::OnDestroy() {
    connections.clear();
    if (SceneCamera* cam = SceneCamera::Main()) cam->ViewOffset -= appliedOffset;
    appliedOffset = {};
}

std::vector<FightLines::Slot> FightLines::Lay(Vec3 from, Vec3 to, Vec3 across, int b, int e, int realPairs, float h,
                                              bool boss, float bossHeight) {
    std::vector<Slot> out;
    b = std::max(b, 0), e = std::max(e, 0);
    realPairs = std::clamp(realPairs, 0, boss ? b : std::min(b, e));
    out.reserve(size_t(b + e));
    // The lines face each other across the screen, the player's on the side
    // it comes from: seen from the camera's side one line would hide the other.
    Vec3 u = direction(across, {1, 0, 0});
    if (Vec3::Dot(flat(to - from), u) < 0) u = u * -1;
    const Vec3 v{u.z, 0, -u.x};
    if (boss) {
        // Arcs before the boss, the real fighters nearest; each steps up to it to strike.
        const float reach = 0.45f * bossHeight;
        const float lane = kLane * h, span = kArcDegrees * 3.14159265f / 180;
        int row = 0;
        auto arc = [&](int count, bool real) {
            int left = count;
            while (left > 0) {
                float radius = reach + kWait * h + float(row) * kRow * h;
                int fit = std::max(1, int(2 * span * radius / lane) + 1);
                int n = std::min(fit, left);
                float step = n > 1 ? std::min(lane / radius, 2 * span / float(n - 1)) : 0;
                for (int k = 0; k < n; ++k) {
                    float a = (float(k) - float(n - 1) / 2) * step;
                    Vec3 out_ = u * -std::cos(a) + v * std::sin(a);
                    Slot s;
                    s.Wait = to + out_ * radius;
                    s.Meet = real ? to + out_ * (reach + kMeet * h) : s.Wait;
                    s.Face = out_ * -1;
                    out.push_back(s);
                }
                left -= n;
                ++row;
            }
        };
        arc(realPairs, true);
        arc(b - realPairs, false);
        for (int k = 0; k < e; ++k) out.push_back({to, to, u * -1});
        return out;
    }
    const Vec3 front = to - u * (0.3f * h);
    int laneCount = std::max(realPairs, 1);
    int perRow = laneCount <= kOneRow ? laneCount : (laneCount + 1) / 2;
    const float lane = h * std::clamp(kFrontWidth / float(std::max(perRow, 1)), kMinLane, kLane);
    const int pairRows = realPairs > kOneRow ? 2 : (realPairs > 0 ? 1 : 0);
    auto side = [&](int count, float sign) {
        // sign -1: the player's side, before the front; +1: the enemy's, beyond it.
        const Vec3 face = u * -sign;
        for (int i = 0; i < count; ++i) {
            Slot s;
            if (i < realPairs) {
                Lane l = laneOf(i, realPairs, lane);
                Vec3 duel = front + v * l.Across;
                s.Wait = duel + u * (sign * (kWait + float(l.Row) * kRow) * h);
                s.Meet = duel + u * (sign * kMeet * h);
            } else {
                // Surplus fighters stand in rows behind their side, 8 to a row.
                int j = i - realPairs, extra = count - realPairs;
                int row = j / 8, inRow = std::min(8, extra - row * 8);
                float across = (float(j % 8) - float(inRow - 1) / 2) * kLane * h + (row % 2 ? kLane * h / 2 : 0);
                s.Wait = front + v * across + u * (sign * (kWait + float(pairRows + row) * kRow) * h);
                s.Meet = s.Wait;
            }
            s.Face = face;
            out.push_back(s);
        }
    };
    side(b, -1);
    side(e, 1);
    return out;
}

void FightLines::paired(CharacterCell& base, CharacterCell& enemy) {
    const auto& B = base.CurentCharacters;
    const auto& E = enemy.CurentCharacters;
    const int b = int(B.size()), e = int(E.size());
    const Vec3 from = centre(B, base.PointPosition()), to = centre(E, enemy.PointPosition());
    const float h = heightOf(base.Lead(), heightOf(enemy.Lead(), 1));
    int realPairs = std::min(b, e);
    float bossHeight = h;
    const bool boss = enemy.BossCell && e > 0 && E[0] && E[0]->gameObject()->GetComponent<BossController>();
    Vec3 at = to;
    if (boss) {
        realPairs = std::min(b, E[0]->gameObject()->GetComponent<BossController>()->Health);
        bossHeight = heightOf(E[0].Get(), h);
        at = E[0]->Position();
    }
    Vec3 across{1, 0, 0}, depth{0, 0, 1};
    if (SceneCamera* cam = SceneCamera::Main()) {
        float w = float(Input::ScreenWidth()), hgt = float(Input::ScreenHeight());
        Quat view = cam->PoseFor(w > 0 ? w : 720, hgt > 0 ? hgt : 1280).Rotation;
        across = direction(view * Vec3{1, 0, 0}, across);
        depth = direction(view * Vec3{0, 0, 1}, Vec3{-across.z, 0, across.x});
    }
    std::vector<Slot> slots = Lay(from, at, across, b, e, realPairs, h, boss, bossHeight);
    // A crowd that meets another while still lined up from its last fight starts afresh.
    for (Line& old : lines)
        if (old.Base == &base) old.Over = true;
    Line line;
    line.Base = Ref<CharacterCell>(&base);
    line.Enemy = Ref<CharacterCell>(&enemy);
    Vec3 u = Vec3::Dot(flat(at - from), across) < 0 ? across * -1 : across;
    // Where the winners cheer: at the front, or clear of where a fallen boss lies.
    line.Front = boss ? at - u * (0.6f * bossHeight + kWait * h) : at - u * (0.3f * h);
    line.Across = across;
    line.Depth = depth;
    line.Height = h;
    auto add = [&](const Ref<CharactersController>& who, const Slot& slot, bool real) {
        CharactersController* c = who.Get();
        if (!c) return;
        // Whoever is lined up elsewhere is this line's now.
        for (Line& old : lines) std::erase_if(old.Figures, [c](const Figure& f) { return f.Who == c; });
        auto* place = c->gameObject()->GetComponent<DrawnPlacement>();
        if (!place) place = c->gameObject()->AddComponent<DrawnPlacement>();
        Figure f;
        f.Who = who;
        f.Place = Ref<DrawnPlacement>(place);
        f.At = slot;
        f.Real = real;
        f.Spot = slot.Wait;
        if (place->Offset.SqrLength() > 1e-8f) {
            // Still drawn off its agent (easing back from its last line): it
            // walks on from where it is drawn rather than jumping.
            f.Spot = c->Position() + place->Offset;
            f.Weight = 1;
        }
        line.Figures.push_back(f);
    };
    for (int i = 0; i < b; ++i) add(B[size_t(i)], slots[size_t(i)], i < realPairs);
    // The boss keeps its place and only turns to the crowd.
    for (int i = 0; i < e; ++i) add(E[size_t(i)], slots[size_t(b + i)], !boss && i < realPairs);
    lines.push_back(std::move(line));
}

void FightLines::updateLine(Line& line, float dt) {
    line.Age += dt;
    if (!line.Over) {
        line.Over = !line.Base || !line.Enemy || line.Base->CharacterCount() == 0 || line.Enemy->CharacterCount() == 0;
        if (line.Over) cheerRow(line);
    }
    const float ramp = SmoothStep(line.Age / std::max(LineUpSeconds, 1e-3f));
    const float ease = 1 - std::exp(-dt * 12);
    std::erase_if(line.Figures, [](const Figure& f) { return !f.Who || !f.Place; });
    for (Figure& f : line.Figures) {
        CharactersController* c = f.Who.Get();
        const FigureRenderer* fig = c->gameObject()->GetComponent<FigureRenderer>();
        const bool alive = c->IsAlive;
        if (alive) {
            // A pair steps up to meet once its fight begins.
            Vec3 target = f.Real && fig && fig->Fight ? f.At.Meet : f.At.Wait;
            f.Spot += (target - f.Spot) * ease;
        }
        if (!line.Over || !alive) {
            f.Weight = std::max(f.Weight, ramp);
        } else if (c->Cells && c->Cells->curentStatus == CharacterCell::CurentStatus::Move) {
            // The fight is over and the crowd is sent on: back onto the agents.
            // (Settling after the fight, an agent may still drift a little: the
            // cheer holds its row through that.)
            f.Weight = std::max(0.f, f.Weight - dt / kReleaseSeconds);
        }
        const Vec3 agent = c->Position();
        const float w = SmoothStep(f.Weight);
        f.Place->Offset = flat(f.Spot - agent) * w;
        if (w <= 0) {
            f.Place->Facing = {};
            continue;
        }
        Vec3 ahead = direction(c->transform()->Rotation() * Vec3{0, 0, 1}, f.At.Face);
        Vec3 facing = ahead * (1 - w) + f.At.Face * w;
        f.Place->Facing = facing.SqrLength() > 1e-6f ? facing : f.At.Face;
    }
    // Survivors that have walked back onto their agents leave the line.
    std::erase_if(line.Figures, [&](const Figure& f) {
        if (!line.Over || f.Weight > 0 || !f.Who->IsAlive) return false;
        f.Place->Offset = {};
        f.Place->Facing = {};
        return true;
    });
}

// The fight is over: whoever still stands steps into a row across the screen
// at the front, facing the camera, to cheer where it can be seen (in their
// lines they stood one behind the other on screen).
void FightLines::cheerRow(Line& line) {
    std::vector<Figure*> standing;
    for (Figure& f : line.Figures)
        if (f.Who && f.Who->IsAlive && f.Place) standing.push_back(&f);
    const float h = line.Height;
    const int n = int(standing.size());
    for (int k = 0; k < n; ++k) {
        int row = k / 8, inRow = std::min(8, n - row * 8);
        float across = (float(k % 8) - float(inRow - 1) / 2) * kLane * h + (row % 2 ? kLane * h / 2 : 0);
        Vec3 spot = line.Front + line.Across * across + line.Depth * (float(row) * kRow * h);
        standing[size_t(k)]->At = {spot, spot, line.Depth * -1};
        standing[size_t(k)]->Real = false;
    }
}

void FightLines::LateUpdate() {
    const float dt = Time::DeltaTime();
    for (Line& line : lines) updateLine(line, dt);
    std::erase_if(lines, [](const Line& l) { return l.Over && l.Figures.empty(); });
    updatePush(dt);
}

void FightLines::updatePush(float dt) {
    SceneCamera* cam = SceneCamera::Main();
    GameManager* game = GameManager::Instance.Get();
    if (!pushStarted && game && game->HasWon()) {
        pushStarted = true;
        pushTime = 0;
        // Back in place a little before the win panel shows.
        float delay = UIManager::Instance ? UIManager::Instance->DelayToWin : 1.5f;
        pushLength = std::max(0.f, delay * 0.85f);
        // The cheering crowd where it is drawn.
        Vec3 sum{};
        int n = 0;
        if (BaseCellController* routing = BaseCellController::Instance.Get(); routing && routing->BaseCell)
            for (const auto& r : routing->BaseCell->CurentCharacters)
                if (r) sum += DrawnPlacement::DrawnPosition(*r->gameObject()), ++n;
        pushTarget = n ? sum * (1.f / float(n)) : Vec3{};
        if (n == 0) pushLength = 0;
    }
    Vec3 offset{};
    pushAmount = 0;
    if (pushStarted && pushTime < pushLength && cam) {
        pushTime += dt;
        const float in = std::min(PushInSeconds, pushLength / 2), out = std::min(PushOutSeconds, pushLength / 2);
        const float t = pushTime;
        pushAmount = t >= pushLength ? 0
                     : t < in        ? SmoothStep(t / in)
                     : t > pushLength - out ? 1 - SmoothStep((t - (pushLength - out)) / out)
                                            : 1;
        float w = float(Input::ScreenWidth()), hgt = float(Input::ScreenHeight());
        Vec3 eye = cam->PoseFor(w > 0 ? w : 720, hgt > 0 ? hgt : 1280).Position;
        // Along the line of sight to the crowd: it keeps its place on screen and grows.
        offset = (pushTarget - eye) * (PushIn * pushAmount);
    }
    if (cam) {
        // Additive: the shake and other view offsets stay as they are.
        cam->ViewOffset += offset - appliedOffset;
        appliedOffset = offset;
    }
}
