/*
 * Simulates particle bursts, each component owning its particles in a plain vector. Emit appends
 * new ones and enters the component in a static list shared by all systems. Update ages, moves and
 * recolours them, erases the expired ones and takes the component off the list once its vector is
 * empty. A later burst enters it again.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

BURROW_REGISTER_AS(engine::ParticleSystem, "ParticleSystem") {
    using engine::ParticleSystem;
    type.Field("Count", &ParticleSystem::Count, {0, 10000});
    type.Field("Lifetime", &ParticleSystem::Lifetime, {1e-3, 1e4});
    type.Field("LifetimeSpread", &ParticleSystem::LifetimeSpread, {0, 1});
    type.Field("Speed", &ParticleSystem::Speed, {0, 1e4});
    type.Field("SpeedSpread", &ParticleSystem::SpeedSpread, {0, 1});
    type.Field("UpwardBias", &ParticleSystem::UpwardBias, {0, 1});
    type.Field("GravityScale", &ParticleSystem::GravityScale, {-100, 100});
    type.Field("StartSize", &ParticleSystem::StartSize, {0, 1e3});
    type.Field("EndSize", &ParticleSystem::EndSize, {0, 1e3});
    type.Field("StartColor", &ParticleSystem::StartColor);
    type.Field("EndColor", &ParticleSystem::EndColor);
    type.Field("AltColor", &ParticleSystem::AltColor);
    type.Field("AltShare", &ParticleSystem::AltShare, {0, 1});
    type.Field("Round", &ParticleSystem::Round);
    type.Field("Lumps", &ParticleSystem::Lumps);
    type.Field("Tint", &ParticleSystem::Tint);
    type.Field("EmitOffset", &ParticleSystem::EmitOffset);
    type.Field("PlayOnStart", &ParticleSystem::PlayOnStart);
    type.Command("Play", &ParticleSystem::Play);
}

namespace engine {

std::vector<Ref<ParticleSystem>>& ParticleSystem::live() {
    static std::vector<Ref<ParticleSystem>> list;
    return list;
}

void ParticleSystem::Start() {
    if (PlayOnStart) Play();
}

void ParticleSystem::Emit(int n) {
    n = std::clamp(n, 0, 10000);
    if (n == 0) return;
    // Joining only on the step from empty to non-empty keeps one entry per system: a second burst
    // while particles still live adds none.
    if (particles.empty()) {
        auto& l = live();
        std::erase_if(l, [](const Ref<ParticleSystem>& r) { return !r; });
        l.emplace_back(this);
    }
    Vec3 origin = transform()->Position() + EmitOffset;
    particles.reserve(particles.size() + size_t(n));
    for (int i = 0; i < n; ++i) {
        // A random direction on the sphere, its height pulled toward the top.
        float y = ViewRandom::Range(-1.f, 1.f);
        // Heights above the middle stay as they are and lower ones move up: y = -0.6 with a bias
        // of 0.7 becomes 0.24.
        y = Lerp(y, std::fabs(y), std::clamp(UpwardBias, 0.f, 1.f));
        float a = ViewRandom::Range(0.f, 6.2831853f);
        // Radius of the unit sphere's circle at height y, so dir has length 1: y = 0.6 gives 0.8.
        float r = std::sqrt(std::max(0.f, 1 - y * y));
        Vec3 dir{r * std::cos(a), y, r * std::sin(a)};
        Particle p;
        p.Position = origin;
        p.Velocity = dir * (Speed * (1 + SpeedSpread * ViewRandom::Range(-1.f, 1.f)));
        // A spread of 1 can bring the product down to 0; the floor keeps Update's Age / Lifetime
        // defined.
        p.Lifetime = std::max(1e-3f, Lifetime * (1 + LifetimeSpread * ViewRandom::Range(-1.f, 1.f)));
        p.Size = StartSize;
        p.Alt = AltShare > 0 && ViewRandom::Value() < AltShare;
        p.Tint = p.Alt ? AltColor : StartColor;
        particles.push_back(p);
    }
}

void ParticleSystem::Update() {
    if (particles.empty()) return;
    float dt = Time::DeltaTime();
    Vec3 g{0, -9.81f * GravityScale, 0};
    for (auto& p : particles) {
        p.Age += dt;
        // Velocity changes before position, so this frame's gravity already counts in this frame's
        // move.
        p.Velocity += g * dt;
        p.Position += p.Velocity * dt;
        // Share of life used up: at 0.15 s of 0.6 s, k is 0.25 and a size going from 0.12 to 0.02
        // is 0.095.
        float k = std::clamp(p.Age / p.Lifetime, 0.f, 1.f);
        p.Size = Lerp(StartSize, EndSize, k);
        Color from = p.Alt ? AltColor : StartColor;
        // EndColor fades the base colour; an alternate one fades to its own clear.
        Color to = p.Alt ? Color{AltColor.r, AltColor.g, AltColor.b, EndColor.a} : EndColor;
        p.Tint = Color::Lerp(from, to, k);
    }
    // Erasing keeps the order of the rest, which Particles() promises as oldest first.
    std::erase_if(particles, [](const Particle& p) { return p.Age >= p.Lifetime; });
    if (particles.empty())
        std::erase_if(live(), [this](const Ref<ParticleSystem>& r) { return !r || r.Get() == this; });
}

void ParticleSystem::OnDestroy() {
    particles.clear();
    std::erase_if(live(), [this](const Ref<ParticleSystem>& r) { return !r || r.RawObject() == this; });
}

}  // namespace engine
