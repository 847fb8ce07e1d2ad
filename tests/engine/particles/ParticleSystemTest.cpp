/*
 * Runs particle bursts inside a test scene and checks their life from start to end. Components are
 * added to scene objects, frames are stepped by the fixture, and the results are read from the
 * particle list and from the static list of live systems. A burst begins with the first frame
 * after the component is made, so settings must be assigned before that frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
using ParticleSystemTest = testsupport::SceneFixture;

TEST_F(ParticleSystemTest, BurstMovesFadesAndEnds) {
    auto* o = Make("puff");
    o->transform()->SetPosition({3, 0, 4});
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->Count = 20;
    ps->Lifetime = 0.5f;
    ps->LifetimeSpread = 0.2f;
    EXPECT_FALSE(ps->IsPlaying());  // bursts when it starts, not when made
    Frame();
    ASSERT_EQ(ps->Particles().size(), 20u);
    ASSERT_EQ(ParticleSystem::Live().size(), 1u);
    Frames(6);
    for (auto& p : ps->Particles()) {
        EXPECT_NE(p.Position, (Vec3{3, 0, 4}));
        EXPECT_LT(p.Tint.a, 1);
        EXPECT_LT(p.Size, ps->StartSize);
        EXPECT_GE(p.Velocity.Length(), 0);
    }
    RunFor(0.6f + 1e-3f);  // longest lifetime 0.5 * 1.2
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ParticleSystem::Live().empty());
}

TEST_F(ParticleSystemTest, SameSeedSameBurstAndLimits) {
    auto run = [&] {
        // Reseeding before each burst restarts the random sequence, so the two runs can be
        // compared particle by particle.
        Random::Seed(7);
        auto* ps = Spawn<ParticleSystem>("p");
        ps->PlayOnStart = false;
        ps->Emit(5);
        return ps->Particles();
    };
    auto a = run(), b = run();
    ASSERT_EQ(a.size(), 5u);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].Velocity, b[i].Velocity);
    auto* ps = Spawn<ParticleSystem>("p");
    ps->Emit(-3);
    EXPECT_FALSE(ps->IsPlaying());
    // Asks for over a billion particles; the list stops at 10000.
    ps->Emit(1 << 30);
    EXPECT_EQ(ps->Particles().size(), 10000u);
    Destroy(ps->gameObject());
    Frame();
}
