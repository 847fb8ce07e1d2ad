#include "flow/DragHint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/SceneCamera.h"
#include "flow/Easing.h"
#include "flow/LevelGoal.h"

using namespace engine;

BURROW_REGISTER(DragHint) {
    type.Field("Finger", &DragHint::Finger);
    type.Field("Dots", &DragHint::Dots);
    type.Field("Path", &DragHint::Path);
    type.Field("Duration", &DragHint::Duration, {0.1, 60});
    type.Field("AboveCrowd", &DragHint::AboveCrowd, {-10000, 10000});
}

namespace {
// Reference pixels kept between the hand's lowest point and the crowd's feet,
// and the hand's largest size (lifted, before it presses down).
constexpr float kClearOfCrowd = 12;
constexpr float kPressedSize = 1.15f;

ui::RectTransform* rectOf(const Ref<ui::Image>& image) {
    return image ? image->gameObject()->GetComponent<ui::RectTransform>() : nullptr;
}
}  // namespace

// Only the fraction of loop counts, so a growing clock repeats the cycle. At 0.425 the finger is
// halfway along. Opacity reaches 0 at 0.97, which hides the jump back to the path's start.
DragHint::Pose DragHint::PoseAt(float loop) {
    // Appear and press (0-15 %), drag (15-70 %), rest (70-85 %), lift and fade (85-100 %).
    float u = loop - std::floor(loop);
    Pose p;
    p.Along = SmoothStep((u - 0.15f) / 0.55f);
    p.Opacity = u < 0.1f ? u / 0.1f : (u > 0.85f ? std::max(0.f, 1 - (u - 0.85f) / 0.12f) : 1);
    float press = u < 0.15f ? SmoothStep(u / 0.15f) : (u > 0.78f ? 1 - SmoothStep((u - 0.78f) / 0.1f) : 1);
    p.Size = 1.15f - 0.15f * press;
    return p;
}

Vec2 DragHint::PointAt(float along) const {
    std::vector<Vec2> authored;
    const std::vector<Vec2>* points = &stroke;
    if (stroke.empty()) {
        for (const Vec3& p : Path) authored.push_back({p.x, p.y});
        points = &authored;
    }
    const std::vector<Vec2>& path = *points;
    if (path.empty()) return {};
    if (path.size() == 1) return path[0];
    float total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += (path[i] - path[i - 1]).Length();
    float want = std::clamp(along, 0.f, 1.f) * total;
    for (size_t i = 1; i < path.size(); ++i) {
        Vec2 a = path[i - 1], b = path[i];
        float len = (b - a).Length();
        if (want <= len || i + 1 == path.size()) return a + (b - a) * (len > 0 ? std::min(want / len, 1.f) : 0);
        want -= len;
    }
    return path.back();
}

void DragHint::Start() {
    if (auto* r = rectOf(Finger)) fingerSize = r->Size;
    // The first frame shows the finger pressed at the path's start, not half faded in.
    time = 0.15f * Duration;
    apply();
    // A level's stroke starts by the crowd: the first frame shows the finger
    // a little way along, off the crowd's badge.
    if (DrawsLevelStroke()) {
        time = 0.4f * Duration;
        apply();
    }
}

void DragHint::Update() {
    time += Time::DeltaTime();
    apply();
}

void DragHint::followCrowd() {
    auto* self = gameObject()->GetComponent<ui::RectTransform>();
    SceneCamera* cam = SceneCamera::Main();
    GameObject* crowd = LevelGoal::Instance ? LevelGoal::Instance->Player.Get() : nullptr;
    // Each early return leaves Offset as it was.
    if (!self || !cam || !crowd) return;
    ui::ScreenRect parent = ui::RectTransform::RectOf(gameObject()->Parent());
    float scale = ui::RectTransform::ScaleOf(gameObject());
    if (parent.Width <= 0 || parent.Height <= 0 || scale <= 0) return;
    Vec3 p = cam->WorldToViewPoint(crowd->transform()->Position(), parent.Width, parent.Height);
    if (p.z <= 0) return;
    // From the anchor point (AnchorMin of the parent) to the crowd, in reference pixels.
    Vec2 anchor{parent.X + parent.Width * self->AnchorMin.x, parent.Y + parent.Height * self->AnchorMin.y};
    Vec2 at = (Vec2{p.x, p.y} - anchor) * (1 / scale) + Vec2{0, AboveCrowd};
    // Keep the whole path on screen and clear of the top band.
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Vec3& q : Path) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), maxY = std::max(maxY, q.y);
    if (Path.empty()) minX = maxX = maxY = 0;
    // Limits in reference pixels from the anchor, the same measure as at, with margins of 70 at
    // the sides and 330 at the top.
    float left = (parent.X - anchor.x) / scale + 70, right = (parent.X + parent.Width - anchor.x) / scale - 70;
    float top = (parent.Y + parent.Height - anchor.y) / scale - 330;
    // The path's own extent narrows the limits: left -300, right 300 and a path from -100 to 100
    // keep at.x within -200 to 200. The inner max keeps the upper bound from falling below the
    // lower, as std::clamp requires; a path too wide then lines up with the left margin.
    at.x = std::clamp(at.x, left - minX, std::max(left - minX, right - maxX));
    at.y = std::min(at.y, top - maxY);
    self->Offset = at;
}

// The level's stroke, cell by cell through the camera, from the anchor point
// (the hint's own offset cleared). False when the level has none.
bool DragHint::followStroke() {
    stroke.clear();
    const LevelGoal* goal = LevelGoal::Instance.Get();
    auto* self = gameObject()->GetComponent<ui::RectTransform>();
    SceneCamera* cam = SceneCamera::Main();
    if (!goal || goal->HintStroke.empty() || !self || !cam) return false;
    ui::ScreenRect parent = ui::RectTransform::RectOf(gameObject()->Parent());
    float scale = ui::RectTransform::ScaleOf(gameObject());
    if (parent.Width <= 0 || parent.Height <= 0 || scale <= 0) return false;
    Vec2 anchor{parent.X + parent.Width * self->AnchorMin.x, parent.Y + parent.Height * self->AnchorMin.y};
    for (const Vec3& cell : goal->HintStroke) {
        Vec3 p = cam->WorldToViewPoint({cell.x, 0, cell.y}, parent.Width, parent.Height);
        if (p.z <= 0) continue;
        stroke.push_back((Vec2{p.x, p.y} - anchor) * (1 / scale));
    }
    self->Offset = {};
    // The hand hangs below its fingertip: where the stroke starts right above
    // the crowd, the finger sets down a little further along, clear of it.
    GameObject* crowd = goal->Player.Get();
    auto* finger = rectOf(Finger);
    if (crowd && finger && stroke.size() >= 2) {
        Vec3 c = cam->WorldToViewPoint(crowd->transform()->Position(), parent.Width, parent.Height);
        float floor = (c.y - anchor.y) / scale + kClearOfCrowd + fingerSize.y * finger->Pivot.y * kPressedSize;
        while (stroke.size() >= 2 && stroke[0].y < floor && stroke[1].y <= floor) stroke.erase(stroke.begin());
        if (stroke.size() >= 2 && stroke[0].y < floor) {
            Vec2 a = stroke[0], b = stroke[1];
            stroke[0] = a + (b - a) * ((floor - a.y) / (b.y - a.y));
        }
    }
    return !stroke.empty();
}

void DragHint::apply() {
    if (!followStroke()) followCrowd();
    float loop = Duration > 0 ? time / Duration : 0;
    Pose pose = PoseAt(loop);
    if (auto* r = rectOf(Finger)) {
        Vec2 at = PointAt(pose.Along);
        r->Offset = at;
        r->Size = fingerSize * pose.Size;
        Finger->ImageColor.a = pose.Opacity;
    }
    for (size_t i = 0; i < Dots.size(); ++i) {
        auto* r = rectOf(Dots[i]);
        if (!r) continue;
        float at = Dots.size() > 1 ? float(i) / float(Dots.size() - 1) : 0;
        r->Offset = PointAt(at);
        // A dot shows once the fingertip has passed it and fades with the finger.
        bool passed = pose.Along > 0 && pose.Along + 1e-4f >= at;
        Dots[i]->ImageColor.a = passed ? 0.85f * pose.Opacity : 0;
    }
}
