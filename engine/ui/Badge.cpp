/*
 * Keeps the state behind a crowd's badge: which badges are live, how large each is drawn and which
 * ones linger after their object is gone. Update turns the animator's "add" flag and changes of
 * the label's text into punches and eases the size; DrawScale combines both for whoever draws. Two
 * function-local lists are shared by all badges, and Live and Lingered prune them on each call
 * before returning a reference to them.
 */
#include "engine/ui/Badge.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

BURROW_REGISTER(Badge) {
    type.Field("Label", &Badge::Label);
    type.Field("Fill", &Badge::Fill);
    type.Field("NumberColor", &Badge::NumberColor);
    type.Field("NumberOutline", &Badge::NumberOutline);
    type.Field("Priority", &Badge::Priority, {-1000, 1000});
    type.Field("Anim", &Badge::Anim);
    type.Field("PunchScale", &Badge::PunchScale, {1, 10});
    type.Field("PunchTime", &Badge::PunchTime, {0.01, 10});
    type.Field("ChangeScale", &Badge::ChangeScale, {1, 10});
    type.Field("Shield", &Badge::Shield);
}

namespace {
std::vector<Ref<Badge>>& registry() {
    static std::vector<Ref<Badge>> list;
    return list;
}

// A quick swell and a softer settle: the peak comes at a third of the punch.
float punchCurve(float u) {
    // Starts and ends at 0, so the size doesn't jump: the sine reaches 1 at u = 1/3, where the
    // cosine part takes over at 0.5 + 0.5 = 1 and falls to 0 at u = 1.
    if (u <= 0 || u >= 1) return 0;
    return u < 1.f / 3 ? std::sin(u * 1.5f * 3.14159265f) : 0.5f + 0.5f * std::cos((u - 1.f / 3) * 1.5f * 3.14159265f);
}
}  // namespace

const std::vector<Ref<Badge>>& Badge::Live() {
    auto& l = registry();
    std::erase_if(l, [](const Ref<Badge>& r) { return !r; });
    return l;
}

void Badge::Awake() { registry().emplace_back(this); }

void Badge::OnDestroy() {
    // Compares raw pointers, and drops entries that are already dead along the way.
    std::erase_if(registry(), [this](const Ref<Badge>& r) { return !r || r.RawObject() == this; });
}

void Badge::Punch() { Punch(PunchScale); }

void Badge::Punch(float peak) {
    // A smaller bump never cuts a bigger punch short.
    if (punchLeft > 0 && peak < punchPeak) return;
    // A peak below 1 would shrink the badge, so it is raised to 1, which shows no bump.
    punchPeak = std::max(peak, 1.f);
    punchLeft = std::max(PunchTime, 0.01f);
}

float Badge::targetScale() const {
    if (!Label) return 1;
    // The absolute value keeps a mirrored label from giving a negative size, which shownScale
    // reserves for "not drawn yet".
    return std::fabs(Label->gameObject()->transform()->LossyScale().y);
}

void Badge::Update() {
    if (Anim && Anim->GetBool("add")) {
        Anim->SetBool("add", false);
        Punch();
    }
    // Runs after the "add" check: with the default peaks the bump of 1.15 is refused while the
    // punch of 1.4 plays. The first text seen gives no bump, as shownText is still empty.
    if (Label) {
        // Any other change of the number (a hit, a loss) bumps it a little.
        if (!shownText.empty() && Label->Value != shownText && !Label->Value.empty()) Punch(ChangeScale);
        shownText = Label->Value;
    }
    // The exponential makes the easing independent of frame rate: at 60 frames per second each
    // frame closes about 18% of the gap.
    float dt = Time::DeltaTime();
    float target = targetScale();
    // A grown crowd grows its badge over a fifth of a second rather than in one jump.
    if (shownScale < 0)
        shownScale = target;
    else
        shownScale += (target - shownScale) * (1 - std::exp(-dt * 12));
    punchLeft = std::max(0.f, punchLeft - dt);
}

namespace {
std::vector<Badge::Lingering>& lingering() {
    static std::vector<Badge::Lingering> list;
    return list;
}
}  // namespace

void Badge::Linger(GameObject& anchor) {
    if (!Label || Label->Value.empty()) return;
    Lingering l;
    l.Text = Label->Value;
    // The drawn scale is baked in here because a lingering entry has no badge left to ask for it.
    l.FontSize = Label->FontSize * DrawScale();
    l.Fill = Fill;
    l.NumberColor = NumberColor;
    l.NumberOutline = NumberOutline;
    l.Anchor = Ref<GameObject>(&anchor);
    l.AnchorStart = anchor.transform()->Position();
    l.Offset = Label->gameObject()->transform()->Position() - l.AnchorStart;
    l.FigureHeight = FigureHeight;
    lingering().push_back(std::move(l));
}

const std::vector<Badge::Lingering>& Badge::Lingered() {
    auto& l = lingering();
    std::erase_if(l, [](const Lingering& x) {
        return !x.Anchor ||
               Vec3::Distance(x.Anchor->transform()->Position(), x.AnchorStart) > 2 * std::max(x.FigureHeight, 0.01f);
    });
    return l;
}

float Badge::DrawScale() const {
    float base = shownScale < 0 ? targetScale() : shownScale;
    // t is the share of the punch already played. With a base of 2 and a peak of 1.4, the badge
    // reaches 2.8 a third of the way in and is back at 2 when the punch ends.
    float t = PunchTime > 0 ? 1 - punchLeft / PunchTime : 1;
    return base * (1 + (punchPeak - 1) * punchCurve(punchLeft > 0 ? t : 1));
}

}  // namespace engine::ui
