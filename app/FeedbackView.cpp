#include "app/FeedbackView.h"

#include <algorithm>
#include <cmath>

#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "crowds/Gate.h"
#include "digging/DigParticleController.h"
#include "engine/audio/Audio.h"
#include "engine/core/DrawnPlacement.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/Widgets.h"
#include "flow/UIManager.h"

using namespace engine;

BURROW_REGISTER_AS(burrow::FeedbackView, "FeedbackView") {}

namespace burrow {

struct FeedbackView::Burst {
    int Count = 10;
    float Lifetime = 0.4f, Speed = 3, UpwardBias = 0.6f, Gravity = 0.5f;
    float StartSize = 0.5f, EndSize = 0.1f;
    Color Start = Color::White(), End{1, 1, 1, 0};
    Color Alt = Color::White();
    float AltShare = 0;
    bool Round = true;
};

namespace {

constexpr float kCrunchEvery = 0.085f;    // seconds between dig crunches
constexpr float kMarkerRadius = 3.2f;     // world units around the finger's point
constexpr float kMarkerShowsFor = 0.25f;  // seconds after the last dug cell
constexpr float kMaxShake = 1.2f;         // world units at full trauma (a board cell is one)

float pitchJitter(float spread) { return 1 + ViewRandom::Range(-spread, spread); }

Vec3 centreOf(const CharacterCell& cell, Vec3 fallback) {
    Vec3 sum{};
    int n = 0;
    for (const auto& r : cell.CurentCharacters)
        if (const CharactersController* c = r.Get()) {
            sum += c->Position();
            ++n;
        }
    return n ? sum * (1.f / float(n)) : fallback;
}

Color figureColour(const CharactersController& c) {
    if (auto* f = c.gameObject()->GetComponentInChildren<FigureRenderer>()) return f->Color;
    return {0.85f, 0.85f, 0.85f, 1};
}

// Where a character is drawn: a view may stand its figure off its agent.
Vec3 drawnAt(const CharactersController& c) { return DrawnPlacement::DrawnPosition(*c.gameObject()); }

// Effects are sized by the figures they answer, whatever size a level draws them.
float figureHeight(const CharactersController& c) {
    if (auto* f = c.gameObject()->GetComponentInChildren<FigureRenderer>()) return std::max(0.2f, f->Height);
    return 1;
}

}  // namespace

void FeedbackView::Awake() {
    Instance = this;
    Ref<FeedbackView> self(this);
    auto guard = [self](auto fn) {
        return [self, fn](auto&&... args) {
            if (self) fn(*self.Get(), args...);
        };
    };
    connections.emplace_back(DigParticleController::CellDug, guard([](FeedbackView& v, Vec3) { v.cellDug(); }));
    connections.emplace_back(CharacterCell::Eating, guard([](FeedbackView& v, CharacterCell& eater,
                                                             CharacterCell& eaten) { v.collected(eater, eaten); }));
    connections.emplace_back(CharactersController::Clashed, guard([](FeedbackView& v, CharactersController& a,
                                                                     CharactersController* b) { v.clashed(a, b); }));
    connections.emplace_back(CharactersController::Died,
                             guard([](FeedbackView& v, CharactersController& c) { v.died(c); }));
    connections.emplace_back(BossController::Hit, guard([](FeedbackView& v, BossController& boss) {
                                 v.bossHit();
                                 if (auto* f = boss.gameObject()->GetComponentInChildren<FigureRenderer>()) f->Hit();
                                 v.shake(0.5f);
                             }));
    connections.emplace_back(FightController::Finished, guard([](FeedbackView& v, bool) { v.shake(0.6f); }));
    connections.emplace_back(Gate::Fired, guard([](FeedbackView& v, Gate& g, int before, int after) {
                                 v.gateFired(g, before, after);
                             }));
    connections.emplace_back(CharacterCell::HuntStarted,
                             guard([](FeedbackView& v, CharacterCell& c) { v.huntStarted(c); }));
    connections.emplace_back(CharacterCell::GuardStruck,
                             guard([](FeedbackView& v, CharacterCell& c, bool fell) { v.guardStruck(c, fell); }));
    // The outcome's jingle or sting is the SoundscapeView's: it is music.
    // The tap that starts the level is answered like a button.
    connections.emplace_back(UIManager::PlayShown, guard([](FeedbackView&) { audio::Play("click", 0.8f); }));
    connections.emplace_back(ui::Button::Clicked,
                             guard([](FeedbackView&, ui::Button&) { audio::Play("click", 0.8f); }));
}

void FeedbackView::OnDestroy() {
    connections.clear();
    if (SceneCamera* cam = SceneCamera::Main()) cam->ViewOffset -= appliedOffset;
    appliedOffset = {};
}

void FeedbackView::burst(Vec3 at, const Burst& look) {
    Scene* scene = Scene::Current();
    if (!scene) return;
    // Under the view, so the editor's scene tree keeps one entry for all of them.
    GameObject* o = scene->CreateObject("Effect", gameObject());
    o->transform()->SetPosition(at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->Count = look.Count;
    ps->Lifetime = look.Lifetime;
    ps->LifetimeSpread = 0.25f;
    ps->Speed = look.Speed;
    ps->SpeedSpread = 0.4f;
    ps->UpwardBias = look.UpwardBias;
    ps->GravityScale = look.Gravity;
    ps->StartSize = look.StartSize;
    ps->EndSize = look.EndSize;
    ps->StartColor = look.Start;
    ps->EndColor = look.End;
    ps->AltColor = look.Alt;
    ps->AltShare = look.AltShare;
    ps->Round = look.Round;
    // Out at once, not when the component starts on the next frame: the frame
    // that answers a moment shows its effect.
    ps->PlayOnStart = false;
    ps->Play();
    Destroy(o, look.Lifetime * 1.3f + 0.1f);
}

// One still disc that swells and fades to clear white: the instant of a hit.
void FeedbackView::flash(Vec3 at, float lifetime, float startSize, float endSize, Color start) {
    burst(at, {.Count = 1,
               .Lifetime = lifetime,
               .Speed = 0,
               .Gravity = 0,
               .StartSize = startSize,
               .EndSize = endSize,
               .Start = start,
               .End = {1, 1, 1, 0}});
}

void FeedbackView::cellDug() {
    now = Time::RealTimeSinceStartup();
    lastDig = now;
    // One crunch per short while, however many cells a stroke opens.
    if (lastCrunch < 0 || now - lastCrunch >= kCrunchEvery) {
        lastCrunch = now;
        audio::Play("dig", ViewRandom::Range(0.75f, 0.9f), pitchJitter(0.12f));
    }
}

void FeedbackView::collected(CharacterCell& eater, CharacterCell& eaten) {
    Vec3 at = centreOf(eaten, centreOf(eater, eaten.transform()->Position()));
    float h = 1;
    for (const auto& r : eaten.CurentCharacters)
        if (r) h = figureHeight(*r.Get());
    audio::Play("collect", 0.9f, pitchJitter(0.03f));
    // Above the heads, spraying up and out: the crowd would hide it lower down.
    burst(at + Vec3{0, 1.0f * h, 0}, {.Count = 26,
                                      .Lifetime = 0.5f,
                                      .Speed = 2.4f * h,
                                      .UpwardBias = 1,
                                      .Gravity = 0.25f * h,
                                      .StartSize = 0.3f * h,
                                      .EndSize = 0.08f * h,
                                      .Start = {1, 0.86f, 0.3f, 1},
                                      .End = {1, 0.97f, 0.75f, 0}});
    flash(at + Vec3{0, 1.0f * h, 0}, 0.18f, 0.9f * h, 1.8f * h, {1, 0.98f, 0.85f, 0.85f});
    shake(0.55f);
}

void FeedbackView::clashed(CharactersController& a, CharactersController* b) {
    now = Time::RealTimeSinceStartup();
    Vec3 at = b ? (drawnAt(a) + drawnAt(*b)) * 0.5f : drawnAt(a);
    float h = figureHeight(a);
    if (lastClash < 0 || now - lastClash >= 0.06f) {
        lastClash = now;
        audio::Play("clash", ViewRandom::Range(0.55f, 0.75f), pitchJitter(0.08f));
    }
    burst(at + Vec3{0, 0.6f * h, 0}, {.Count = 7,
                                      .Lifetime = 0.22f,
                                      .Speed = 1.6f * h,
                                      .UpwardBias = 0.7f,
                                      .Gravity = 0.3f * h,
                                      .StartSize = 0.13f * h,
                                      .EndSize = 0.03f * h,
                                      .Start = {1, 0.92f, 0.55f, 1},
                                      .End = {1, 0.55f, 0.2f, 0}});
    fights.push_back(
        {Ref<CharactersController>(&a), Ref<CharactersController>(b), now + ViewRandom::Range(0.35f, 0.6f)});
}

void FeedbackView::died(CharactersController& c) {
    pops.push_back({drawnAt(c), figureHeight(c), figureColour(c), c.gameObject()->GetComponent<BossController>() != nullptr});
}

void FeedbackView::pop(const Pop& p) {
    now = Time::RealTimeSinceStartup();
    const bool boss = p.Boss;
    if (lastDeath < 0 || now - lastDeath >= 0.07f || boss) {
        lastDeath = now;
        // The boss's last hit already sounds; its fall is a deep, long poof.
        if (boss)
            audio::Play("death", 1.f, 0.6f);
        else
            audio::Play("death", ViewRandom::Range(0.55f, 0.7f), pitchJitter(0.1f));
    }
    const float h = p.Height;
    // Around the head, where the figure is drawn (lined up for its fight): each
    // pair pops on its own. A small puff: big ones merge over a whole line.
    Vec3 at = p.At + Vec3{0, 0.8f * h, 0};
    burst(at, {.Count = boss ? 22 : 9,
               .Lifetime = 0.45f,
               .Speed = (boss ? 0.7f : 0.9f) * h,
               .UpwardBias = 0.5f,
               .Gravity = 0.03f * h,
               .StartSize = (boss ? 0.25f : 0.2f) * h,
               .EndSize = (boss ? 0.45f : 0.36f) * h,
               .Start = {0.96f, 0.94f, 0.9f, 0.9f},
               .End = {0.92f, 0.92f, 0.92f, 0},
               .Alt = p.Colour,
               .AltShare = 0.5f});
    // The pop: a quick bright flash that swells and clears. The boss's stays
    // smaller for its size: the crowd cheers right beside it.
    flash(at + Vec3{0, 0.1f * h, 0}, 0.16f, (boss ? 0.5f : 0.35f) * h, (boss ? 0.9f : 0.8f) * h, {1, 1, 0.9f, 0.95f});
    if (boss) shake(1);
}

void FeedbackView::bossHit() {
    now = Time::RealTimeSinceStartup();
    // Fighters often land together: one deep blow per short while, or the lows pile up.
    if (lastBossHit >= 0 && now - lastBossHit < 0.15f) return;
    lastBossHit = now;
    audio::Play("boss_hit", 0.8f, pitchJitter(0.04f));
}

void FeedbackView::gateFired(Gate& gate, int before, int after) {
    now = Time::RealTimeSinceStartup();
    const bool good = after >= before;
    const Vec3 at = gate.Centre() + Vec3{0, 3.5f, 0};
    audio::Play("gate_pop", 0.9f, good ? 1.f : 0.8f);
    const Color tint = good ? Color{0.45f, 1, 0.5f, 1} : Color{1, 0.4f, 0.3f, 1};
    burst(at, {.Count = 40,
               .Lifetime = 0.7f,
               .Speed = 7,
               .UpwardBias = 0.8f,
               .Gravity = 1,
               .StartSize = 1.3f,
               .EndSize = 0.3f,
               .Start = tint,
               .End = {1, 1, 1, 0},
               .Alt = Color::White(),
               .AltShare = 0.3f});
    flash(at, 0.25f, 4.f, 8.f, {tint.r, tint.g, tint.b, 0.8f});
    shake(good ? 0.35f : 0.6f);
    // The count-up: the crowd's number over the gate, from the old count to the new.
    Scene* scene = Scene::Current();
    if (!scene) return;
    // High over the gate: the crowd's own badge stands at the gate just then.
    const Vec3 over = at + Vec3{0, 7.5f, 0};
    GameObject* o = scene->CreateObject("GateCount", gameObject());
    o->transform()->SetPosition(over);
    auto* text = o->AddComponent<ui::TextMesh>();
    text->CharacterSize = 5.5f;
    text->TextColor = good ? Color{0.85f, 1, 0.7f, 1} : Color{1, 0.75f, 0.7f, 1};
    text->Value = std::to_string(before);
    counts.push_back({Ref<GameObject>(o), before, after, before, now, over});
}

void FeedbackView::updateCounts() {
    constexpr float run = 0.6f, hold = 0.7f, fade = 0.4f;
    for (size_t i = 0; i < counts.size();) {
        Count& c = counts[i];
        GameObject* o = c.Label.Get();
        const float t = now - c.Start;
        if (!o || t > run + hold + fade) {
            if (o) Destroy(o);
            counts.erase(counts.begin() + long(i));
            continue;
        }
        const float k = std::min(1.f, t / run);
        const int shown = c.From + int(std::lround(float(c.To - c.From) * k));
        if (shown != c.Shown) {
            c.Shown = shown;
            // A tick per step, higher as the count climbs, lower as it falls.
            const float steps = float(std::max(1, std::abs(c.To - c.From)));
            const float pitch = c.To >= c.From ? 1.f + 0.5f * float(shown - c.From) / steps
                                               : 1.f - 0.35f * float(c.From - shown) / steps;
            audio::Play("count", 0.6f, pitch);
        }
        if (auto* text = o->GetComponent<ui::TextMesh>()) {
            text->Value = std::to_string(shown);
            text->TextColor.a = t < run + hold ? 1.f : std::max(0.f, 1 - (t - run - hold) / fade);
        }
        o->transform()->SetPosition(c.At + Vec3{0, 1.5f * std::min(1.f, t / (run + hold)), 0});
        ++i;
    }
}

void FeedbackView::huntStarted(CharacterCell& hunter) {
    audio::Play("war_cry", 0.95f, pitchJitter(0.03f));
    float h = 1;
    if (CharactersController* lead = hunter.Lead()) h = figureHeight(*lead);
    burst(centreOf(hunter, hunter.PointPosition()) + Vec3{0, 1.2f * h, 0},
          {.Count = 20,
           .Lifetime = 0.5f,
           .Speed = 2.2f * h,
           .UpwardBias = 1,
           .Gravity = 0.2f * h,
           .StartSize = 0.25f * h,
           .EndSize = 0.06f * h,
           .Start = {1, 0.35f, 0.2f, 1},
           .End = {1, 0.8f, 0.3f, 0}});
    shake(0.45f);
}

void FeedbackView::guardStruck(CharacterCell& guard, bool fell) {
    audio::Play("clang", fell ? 1.f : 0.8f, fell ? 0.8f : pitchJitter(0.04f));
    if (!fell) return;
    // The stakes give way: splinters of wood around the pit.
    burst(guard.PointPosition() + Vec3{0, 1.5f, 0}, {.Count = 34,
                                                     .Lifetime = 0.7f,
                                                     .Speed = 6,
                                                     .UpwardBias = 0.6f,
                                                     .Gravity = 1.2f,
                                                     .StartSize = 0.6f,
                                                     .EndSize = 0.2f,
                                                     .Start = {0.55f, 0.38f, 0.2f, 1},
                                                     .End = {0.8f, 0.7f, 0.5f, 0},
                                                     .Round = false});
    shake(0.7f);
}

void FeedbackView::shake(float amount) { trauma = std::min(1.f, trauma + amount); }

void FeedbackView::FixedUpdate() { stepped = true; }

void FeedbackView::LateUpdate() {
    if (stepped) {
        for (const Pop& p : pops) pop(p);
        pops.clear();
    }
    stepped = false;
    float dt = Time::UnscaledDeltaTime();
    now = Time::RealTimeSinceStartup();
    updateMarker(dt);
    updateFights();
    updateCounts();
    updateShake(dt);
}

void FeedbackView::updateFights() {
    // While a pair fights, blades keep meeting now and then.
    std::erase_if(fights,
                  [](const Fight& f) { return !f.A || !f.A->IsAlive || !f.A->IsFight || !f.B || !f.B->IsAlive; });
    for (Fight& f : fights) {
        if (now < f.Next) continue;
        f.Next = now + ViewRandom::Range(0.45f, 0.8f);
        if (now - lastClash < 0.09f) continue;
        lastClash = now;
        audio::Play("clash", ViewRandom::Range(0.45f, 0.6f), pitchJitter(0.1f));
    }
}

void FeedbackView::updateMarker(float dt) {
    bool digging = lastDig >= 0 && now - lastDig <= kMarkerShowsFor;
    bool held = Input::PointerHeld() && !Input::PointerOwnedByUi();
    if (held) {
        // The same ground point the brush finds: the marker sits where cells give way.
        SceneCamera* cam = SceneCamera::Main();
        RaycastHit hit;
        held = cam && Physics::Raycast(cam->ScreenPointToRay(Input::PointerPosition()), hit, Infinity,
                                       Layers::GetMask("Ground"));
        if (held) markerCentre = hit.Point;
    }
    // Fades in fast, out a little slower; brightest while cells give way.
    float target = held ? (digging ? 0.9f : 0.5f) : 0.f;
    float rate = target > markerAlpha ? 14.f : 6.f;
    markerAlpha += (target - markerAlpha) * std::min(1.f, rate * dt);
    markerPulse += dt * (digging ? 11.f : 4.f);
}

void FeedbackView::updateShake(float dt) {
    SceneCamera* cam = SceneCamera::Main();
    trauma = std::max(0.f, trauma - 1.6f * dt);
    shakeTime += dt;
    Vec3 offset{};
    if (trauma > 0) {
        // Smooth wobble from a few sines: no noise texture and no game randomness.
        float t = shakeTime, k = kMaxShake * trauma * trauma;
        offset = {k * (std::sin(t * 47.f) * 0.7f + std::sin(t * 83.f + 1.3f) * 0.3f), 0,
                  k * (std::sin(t * 53.f + 2.1f) * 0.7f + std::sin(t * 71.f + 0.4f) * 0.3f)};
    }
    if (cam) {
        // Additive: other view offsets on the camera stay as they are.
        cam->ViewOffset += offset - appliedOffset;
        appliedOffset = offset;
    }
}

void FeedbackView::Contribute(DrawList& out) const {
    if (markerAlpha <= 0.01f) return;
    constexpr int kDots = 72;
    float r = kMarkerRadius * (1 + 0.05f * std::sin(markerPulse));
    // Above the undug ground's top (trench floors lie at the ground plane, y 0).
    Vec3 c = markerCentre + Vec3{0, 0.6f, 0};
    for (int i = 0; i < kDots; ++i) {
        float a = 6.2831853f * float(i) / float(kDots);
        Vec3 p = c + Vec3{std::cos(a) * r, 0, std::sin(a) * r};
        // A dark rim under a light ring: it reads on sand and in trenches alike.
        out.Particles.push_back({p, 0.95f, {0.2f, 0.13f, 0.06f, 0.45f * markerAlpha}, true});
    }
    for (int i = 0; i < kDots; ++i) {
        float a = 6.2831853f * float(i) / float(kDots);
        Vec3 p = c + Vec3{std::cos(a) * r, 0.02f, std::sin(a) * r};
        out.Particles.push_back({p, 0.6f, {1, 0.97f, 0.86f, markerAlpha}, true});
    }
}

}  // namespace burrow
