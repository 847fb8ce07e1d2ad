/*
 * Projects figures and the board through the main camera each frame and keeps what the run's
 * figures need: lists of heights, frame counters, the smallest badge and the board's width.
 * SceneLoaded clears just the per-level parts, while heights, counters and the smallest badge run
 * on across levels. Figures reduces it all to the report's values without changing the recorder,
 * so it can be asked at any time.
 */
#include "app/ViewRecorder.h"

#include <algorithm>
#include <cmath>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/LabelLayout.h"

namespace burrow {

using namespace engine;

namespace {
// Screen height of a figure standing upright at its object: feet to head.
bool standingPixels(const SceneCamera& cam, const GameObject* o, float w, float h, float& out) {
    // False leaves out untouched, so callers must read the height only after true. Dead, inactive
    // or figureless objects give no sample.
    auto* fig = o->GetComponent<FigureRenderer>();
    if (!fig || fig->Dead || !o->ActiveInHierarchy()) return false;
    Vec3 feet = o->transform()->Position();
    Vec3 a = cam.WorldToScreenPoint(feet, w, h);
    Vec3 b = cam.WorldToScreenPoint(feet + Vec3{0, fig->Height, 0}, w, h);
    // A point at or behind the camera has no usable projection, so the figure is skipped.
    if (a.z <= 0 || b.z <= 0) return false;
    out = std::hypot(b.x - a.x, b.y - a.y);
    return true;
}

// Takes a copy because nth_element reorders it. For 40, 10, 30, 20, mid is 2: the upper value is
// 30, the largest before it is 20, and the result is 25.
std::optional<double> median(std::vector<float> v) {
    if (v.empty()) return std::nullopt;
    size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    double upper = v[mid];
    if (v.size() % 2) return upper;
    double lower = *std::max_element(v.begin(), v.begin() + long(mid));
    return (lower + upper) / 2;
}
}  // namespace

void ViewRecorder::SceneLoaded() {
    // An empty width makes the next Frame measure the new board, so Figures reports the latest
    // board measured.
    boardWidth.reset();
    bossesFound = false;
    bosses.clear();
}

void ViewRecorder::Frame() {
    SceneCamera* cam = SceneCamera::Main();
    float w = float(Input::ScreenWidth()), h = float(Input::ScreenHeight());
    if (!cam || w <= 0 || h <= 0) return;

    if (!boardWidth) {
        if (auto* board = TestCreateMultipleNodeRenderer::Instance.Get()) {
            // The board's cells span [0, AmountOnRow] on its local x and z.
            float n = float(board->AmountOnRow);
            float lo = 0, hi = 0;
            bool any = false;
            for (Vec3 corner : {Vec3{0, 0, 0}, Vec3{n, 0, 0}, Vec3{0, 0, n}, Vec3{n, 0, n}}) {
                Vec3 s = cam->WorldToScreenPoint(board->transform()->TransformPoint(corner), w, h);
                // Corners behind the camera are left out. If none remain, boardWidth stays empty
                // and the next frame tries again.
                if (s.z <= 0) continue;
                lo = any ? std::min(lo, s.x) : s.x;
                hi = any ? std::max(hi, s.x) : s.x;
                any = true;
            }
            // Corners spanning 72 to 648 on a 720 pixel wide screen give 0.8.
            if (any) boardWidth = double(hi - lo) / double(w);
        }
    }

    bool fighting = false;
    if (auto* base = BaseCellController::Instance.Get(); base && base->BaseCell) {
        for (const auto& ch : base->BaseCell->CurentCharacters) {
            float px;
            if (ch && standingPixels(*cam, ch->gameObject(), w, h, px)) characterHeights.push_back(px);
            // Checked apart from the height, so a fighter that cannot be projected still marks the
            // frame as a fight.
            if (auto* fig = ch ? ch->gameObject()->GetComponent<FigureRenderer>() : nullptr; fig && fig->Fight)
                fighting = true;
        }
    }

    if (!bossesFound) {
        // Looked for once per level: the walk covers every board cell.
        bossesFound = true;
        if (Scene* scene = Scene::Current())
            for (BossController* b : scene->FindObjectsOfType<BossController>()) bosses.emplace_back(b);
    }
    for (const auto& b : bosses) {
        float px;
        // The reference is tested every frame because the list is filled once and kept for the
        // level.
        if (b && standingPixels(*cam, b->gameObject(), w, h, px)) bossHeights.push_back(px);
    }

    std::vector<ui::PlacedBadge> placed = ui::LabelLayout::Compute(w, h);
    std::vector<ui::ScreenRect> rects;
    rects.reserve(placed.size());
    bool overFigure = false;
    for (const auto& p : placed) {
        rects.push_back(p.Rect);
        overFigure = overFigure || p.OverFigure;
        // The first badge seeds the minimum through value_or; later ones can only lower it.
        if (fighting) minBadge = std::min(minBadge.value_or(p.Rect.Height), p.Rect.Height);
    }
    // A frame counts once, however many badges overlap in it.
    if (ui::LabelLayout::CountOverlaps(rects) > 0) ++overlapFrames;
    if (overFigure) ++overFigureFrames;
}

ViewFigures ViewRecorder::Figures() const {
    ViewFigures f;
    f.CharacterPx = median(characterHeights);
    f.BossPx = median(bossHeights);
    f.LabelOverlapFrames = overlapFrames;
    f.LabelOverFigureFrames = overFigureFrames;
    if (minBadge) f.MinBadgePx = *minBadge;
    f.BoardWidthFraction = boardWidth;
    return f;
}

}  // namespace burrow
