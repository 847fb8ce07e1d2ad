#include "engine/render/FigureRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

BURROW_REGISTER_AS(engine::FigureRenderer, "FigureRenderer") {
    type.Field("Color", &engine::FigureRenderer::Color);
    type.Field("Height", &engine::FigureRenderer::Height, {1e-3, 1e3});
    type.Field("StepRate", &engine::FigureRenderer::StepRate, {0, 100});
    type.Field("SecondaryColor", &engine::FigureRenderer::SecondaryColor);
    type.Field("Accessory", &engine::FigureRenderer::Accessory, {0, int(engine::FigureAccessory::Count) - 1});
    type.Field("AccessoryColor", &engine::FigureRenderer::AccessoryColor);
    type.Field("Build", &engine::FigureRenderer::Build, {0, int(engine::FigureBuild::Count) - 1});
    type.Field("Enabled", &engine::FigureRenderer::Enabled);
}

namespace engine {

namespace {
// Weights move towards their target at this rate per second: a state change
// blends in over about 0.15 s, a fall takes 0.5 s.
constexpr float kBlendRate = 1 / 0.15f;
constexpr float kFallRate = 1 / 0.5f;
// A hit shows for this long: the flash fades first, the flinch eases back.
constexpr float kHitSeconds = 0.3f;

float approach(float v, float target, float step) {
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}
}  // namespace

void FigureRenderer::Update() {
    readAnimator();
    Advance(Time::DeltaTime());
}

void FigureRenderer::readAnimator() {
    const Animator* anim = GetComponent<Animator>();
    if (!anim) return;
    Move = anim->GetBool("Move");
    Fight = anim->GetBool("Fight");
    Dead = !anim->Enabled;
    int wins = anim->TriggerFireCount("Win");
    if (wins > seenWins) TriggerWin();
    seenWins = wins;
    // The goals of the animator's last IK pass; a switched-off animator runs none.
    for (size_t i = 0; i < 4; ++i) {
        const AnimatorIkGoal& g = anim->Goals[i];
        Goals[i] = {g.Position, anim->Enabled ? std::clamp(g.PositionWeight, 0.f, 1.f) : 0.f};
    }
}

void FigureRenderer::Hit() { hitTime = 0; }

float FigureRenderer::HitAmount() const { return hitTime < kHitSeconds ? 1 - hitTime / kHitSeconds : 0; }

FigureLook FigureRenderer::Look() const {
    FigureLook look;
    look.Body = Color;
    look.Secondary = SecondaryColor;
    look.Accessory = std::clamp(Accessory, 0, int(FigureAccessory::Count) - 1);
    look.AccessoryTint = AccessoryColor;
    look.Build = std::clamp(Build, 0, int(FigureBuild::Count) - 1);
    float h = HitAmount();
    look.Flash = h * h;
    return look;
}

void FigureRenderer::Advance(float dt) {
    if (dt < 0) dt = 0;
    hitTime = std::min(hitTime + dt, 1e9f);
    if (Move || Fight) winning = false;
    bool alive = !Dead;
    walkWeight = approach(walkWeight, alive && Move && !Fight ? 1.f : 0.f, kBlendRate * dt);
    fightWeight = approach(fightWeight, alive && Fight ? 1.f : 0.f, kBlendRate * dt);
    winWeight = approach(winWeight, alive && winning && !Fight ? 1.f : 0.f, kBlendRate * dt);
    deadWeight = approach(deadWeight, Dead ? 1.f : 0.f, kFallRate * dt);
    if (Dead) return;  // the machine is off: the cycles stop where they are
    walkPhase = std::fmod(walkPhase + dt * StepRate * 0.5f, 1.f);
    fightPhase = std::fmod(fightPhase + dt * 0.8f, 1.f);
    winPhase = std::fmod(winPhase + dt * 1.2f, 1.f);
    idleTime = std::fmod(idleTime + dt, 1000.f);
}

HumanoidPose FigureRenderer::CurrentPose() const {
    HumanoidPose p = HumanoidPose::Idle(idleTime);
    if (walkWeight > 0) p = HumanoidPose::Blend(p, HumanoidPose::Walk(walkPhase), walkWeight);
    if (fightWeight > 0) p = HumanoidPose::Blend(p, HumanoidPose::Fight(fightPhase), fightWeight);
    if (winWeight > 0) p = HumanoidPose::Blend(p, HumanoidPose::Win(winPhase), winWeight);
    if (deadWeight > 0) {
        // Ease the fall so it accelerates like a body tipping over.
        float t = deadWeight * deadWeight;
        HumanoidPose dead = HumanoidPose::Dead(1);
        p = HumanoidPose::Blend(p, dead, t);
    }
    if (float h = HitAmount(); h > 0 && deadWeight < 1) {
        // Knocked back: the body leans away from the blow and the arms fly up.
        float k = std::sin(h * 3.14159265f) * (1 - deadWeight);
        p.Spine = p.Spine * Quat::AngleAxis(-22.f * k, Vec3::Right());
        p.Neck = p.Neck * Quat::AngleAxis(-15.f * k, Vec3::Right());
        p.RootOffset = p.RootOffset + Vec3{0, 0, -0.08f * k};
        for (int i = 0; i < 2; ++i) p.Shoulder[i] = p.Shoulder[i] * Quat::AngleAxis(-30.f * k, Vec3::Right());
    }
    p.Feet = {Goals[0], Goals[1]};
    p.Hands = {Goals[2], Goals[3]};
    return p;
}

}  // namespace engine
