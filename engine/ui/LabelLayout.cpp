#include "engine/ui/LabelLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DrawnPlacement.h"
#include "engine/core/GameObject.h"
#include "engine/physics/SceneCamera.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Widgets.h"

namespace engine::ui::LabelLayout {

namespace {
// Moving a badge sideways or down hides more of the fight than lifting it.
constexpr float kSideCost = 1.6f;
constexpr float kDownCost = 2.5f;
// Every digit of the game's font is this wide, in line heights.
constexpr float kDigitWidth = 0.64f;

bool inside(const ScreenRect& r, const ScreenRect& b) {
    const float eps = 1e-3f;
    return r.X >= b.X - eps && r.Y >= b.Y - eps && r.X + r.Width <= b.X + b.Width + eps &&
           r.Y + r.Height <= b.Y + b.Height + eps;
}

ScreenRect clampInto(ScreenRect r, const ScreenRect& b) {
    r.X = std::clamp(r.X, b.X, std::max(b.X, b.X + b.Width - r.Width));
    r.Y = std::clamp(r.Y, b.Y, std::max(b.Y, b.Y + b.Height - r.Height));
    return r;
}

// Overlap with a margin: two badges closer than gap count as touching.
bool crowds(const ScreenRect& a, const ScreenRect& b, float gap) {
    ScreenRect grown{a.X - gap, a.Y - gap, a.Width + 2 * gap, a.Height + 2 * gap};
    return Overlap(grown, b);
}

float cost(const ScreenRect& from, const ScreenRect& to) {
    float dx = (to.X - from.X) * kSideCost;
    float dy = to.Y - from.Y;
    if (dy < 0) dy *= kDownCost;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

int CountOverlaps(std::span<const ScreenRect> rects) {
    int n = 0;
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) n += Overlap(rects[i], rects[j]) ? 1 : 0;
    return n;
}

std::vector<ScreenRect> Solve(std::span<const LabelBox> boxes, ScreenRect bounds, float gap,
                              std::span<const FigureBox> figures) {
    std::vector<ScreenRect> out;
    out.reserve(boxes.size());
    std::vector<ScreenRect> candidates;
    // What the box being placed keeps clear of: the badges placed so far and
    // the figures of the other crowds.
    std::vector<ScreenRect> blockers;
    auto freeSpot = [&](const ScreenRect& r) {
        if (!inside(r, bounds)) return false;
        for (const ScreenRect& p : blockers)
            if (crowds(r, p, gap)) return false;
        return true;
    };
    for (size_t index = 0; index < boxes.size(); ++index) {
        const LabelBox& box = boxes[index];
        blockers.assign(out.begin(), out.end());
        for (const FigureBox& f : figures)
            if (f.Owner != index) blockers.push_back(f.Rect);
        ScreenRect want{box.Anchor.x - box.Size.x / 2, box.Anchor.y + box.Lift, box.Size.x, box.Size.y};
        want = clampInto(want, bounds);
        if (freeSpot(want)) {
            out.push_back(want);
            continue;
        }
        // Spots touching a placed badge on one side, then (for a badge hemmed
        // in on two sides) touching a second one as well.
        candidates.clear();
        // `from` by value: it may be one of the candidates, which push_back moves.
        auto around = [&](ScreenRect from, const ScreenRect& p) {
            ScreenRect c = from;
            c.Y = p.Y + p.Height + gap;
            candidates.push_back(c);
            c = from;
            c.Y = p.Y - gap - from.Height;
            candidates.push_back(c);
            c = from;
            c.X = p.X - gap - from.Width;
            candidates.push_back(c);
            c = from;
            c.X = p.X + p.Width + gap;
            candidates.push_back(c);
        };
        for (const ScreenRect& p : blockers) around(want, p);
        size_t firstRound = candidates.size();
        for (size_t i = 0; i < firstRound; ++i)
            for (const ScreenRect& p : blockers)
                // A copy: around() appends to candidates, which may move them.
                if (ScreenRect c = candidates[i]; crowds(c, p, gap)) around(c, p);
        const ScreenRect* best = nullptr;
        float bestCost = 0;
        for (const ScreenRect& c : candidates) {
            if (!freeSpot(c)) continue;
            float k = cost(want, c);
            if (!best || k < bestCost - 1e-4f) best = &c, bestCost = k;
        }
        out.push_back(best ? *best : want);
    }
    return out;
}

Vec2 BadgeSize(const std::string& text, float fontPixels) {
    float h = fontPixels * 1.3f;
    float w = float(text.size()) * kDigitWidth * fontPixels + fontPixels * 0.8f;
    return {std::max(w, h * 1.2f), h};
}

std::vector<PlacedBadge> Compute(float width, float height) {
    std::vector<PlacedBadge> placed;
    SceneCamera* cam = SceneCamera::Main();
    if (!cam || width <= 0 || height <= 0) return placed;
    // The canvas fits a 720 x 1280 layout into the screen; badges scale the same way.
    float unit = std::min(width / 720.f, height / 1280.f);
    std::vector<const Badge*> order;
    for (const auto& ref : Badge::Live()) {
        const Badge* b = ref.Get();
        if (!b || !b->IsActiveAndEnabled() || !b->Label || !b->Label->IsActiveAndEnabled()) continue;
        if (b->Label->Value.empty()) continue;
        order.push_back(b);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Badge* a, const Badge* b) { return a->Priority < b->Priority; });
    std::vector<LabelBox> boxes;
    std::vector<FigureBox> figures;
    std::vector<Vec3> feet;  // where the crowds' figures are drawn
    for (const Badge* b : order) {
        // A crowd drawn off its agents (lined up for a fight) takes its badge
        // along, by the figures' mean offset.
        Vec3 shift{};
        int drawn = 0;
        const size_t firstFigure = feet.size();
        for (const Ref<GameObject>& o : b->Crowd)
            if (o) {
                Vec3 at = o->transform()->Position();
                if (const DrawnPlacement* p = DrawnPlacement::Of(*o.Get())) {
                    shift += p->Offset;
                    at += p->Offset;
                }
                ++drawn;
                if (o->ActiveInHierarchy()) feet.push_back(at);
            }
        if (drawn > 0) shift = shift * (1.f / float(drawn));
        // Where the world is drawn (a camera shake included), so badges stay on their crowds.
        Vec3 s = cam->WorldToViewPoint(b->Label->gameObject()->transform()->Position() + shift, width, height);
        if (s.z <= 0) continue;
        PlacedBadge p;
        p.Source = b;
        p.Anchor = {s.x, s.y};
        p.Text = b->Label->Value;
        p.FontPixels = b->Label->FontSize * unit * b->DrawScale();
        p.Fill = b->Fill;
        p.NumberColor = b->NumberColor;
        p.NumberOutline = b->NumberOutline;
        placed.push_back(std::move(p));
        boxes.push_back({placed.back().Anchor, BadgeSize(placed.back().Text, placed.back().FontPixels), 6 * unit});
        for (size_t i = firstFigure; i < feet.size(); ++i) {
            ScreenRect r;
            if (FigureRect(feet[i], b->FigureHeight, b->FigureWidth, width, height, r))
                figures.push_back({r, boxes.size() - 1});
        }
    }
    for (const Badge::Lingering& l : Badge::Lingered()) {
        Vec3 s = cam->WorldToViewPoint(DrawnPlacement::DrawnPosition(*l.Anchor.Get()) + l.Offset, width, height);
        if (s.z <= 0) continue;
        PlacedBadge p;
        p.Anchor = {s.x, s.y};
        p.Text = l.Text;
        p.FontPixels = l.FontSize * unit;
        p.Fill = l.Fill;
        p.NumberColor = l.NumberColor;
        p.NumberOutline = l.NumberOutline;
        placed.push_back(std::move(p));
        boxes.push_back({placed.back().Anchor, BadgeSize(placed.back().Text, placed.back().FontPixels), 6 * unit});
    }
    ScreenRect bounds{0, 0, width, std::max(0.f, height - HudBandPixels * unit)};
    std::vector<ScreenRect> rects = Solve(boxes, bounds, GapPixels * unit, figures);
    for (size_t i = 0; i < placed.size(); ++i) {
        placed[i].Rect = rects[i];
        for (const FigureBox& f : figures)
            if (f.Owner != i && Overlap(rects[i], f.Rect)) placed[i].OverFigure = true;
    }
    return placed;
}

bool FigureRect(Vec3 feet, float figureHeight, float figureWidth, float width, float height, ScreenRect& out) {
    SceneCamera* cam = SceneCamera::Main();
    if (!cam) return false;
    Vec3 a = cam->WorldToViewPoint(feet, width, height);
    Vec3 b = cam->WorldToViewPoint(feet + Vec3{0, figureHeight, 0}, width, height);
    if (a.z <= 0 || b.z <= 0) return false;
    // Seen from above a figure shows its head and shoulders around the feet's point too.
    float tall = std::max(std::hypot(b.x - a.x, b.y - a.y), 1.f);
    float w = tall * figureWidth / std::max(figureHeight, 1e-3f);
    float x = (a.x + b.x) / 2;
    float y0 = std::min(a.y, b.y) - tall * 0.1f, y1 = std::max(a.y, b.y);
    out = {x - w / 2, y0, w, y1 - y0};
    return true;
}

}  // namespace engine::ui::LabelLayout
