/*
 * Simulates falling, damped and thrown bodies over a ground plane and compares them with simple
 * physics. Setup puts the plane at y = 0 before each test, and bodies collide as spheres whose
 * radius sets the resting height. Time advances through the fixture, in single frames or in
 * seconds.
 */
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
class RigidbodyTest : public testsupport::SceneFixture {
protected:
    void SetUp() override {
        auto* g = Make("ground");
        g->Layer = Layers::NameToLayer("Ground");
        g->AddComponent<PlaneCollider>();
    }
    Rigidbody* Body(Vec3 at, GameObject* parent = nullptr) {
        auto* o = Make("part", parent);
        o->transform()->SetPosition(at);
        return o->AddComponent<Rigidbody>();
    }
};
}  // namespace

TEST_F(RigidbodyTest, KinematicPartFollowsItsParentThenFallsToTheGround) {
    auto* character = Make("character");
    auto* limb = Body({0, 1.5f, 0}, character);
    limb->IsKinematic = true;
    limb->Radius = 0.2f;
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(limb->transform()->Position().y, 1.5f);
    character->transform()->SetPosition({2, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(limb->transform()->Position().x, 2);

    limb->SetKinematic(false);
    RunFor(0.2f);
    float y = limb->transform()->Position().y;
    EXPECT_LT(y, 1.5f);
    // The bound uses 0.3 s for a run of 0.2 s, which leaves room for frame rounding: 1.5 - 0.44 is
    // about 1.06.
    EXPECT_GT(y, 1.5f - 0.5f * 9.81f * 0.3f * 0.3f);  // falls, not faster than free fall
    RunFor(2);
    // At rest the centre is one radius above the plane.
    EXPECT_NEAR(limb->transform()->Position().y, 0.2f, 1e-4f);
    EXPECT_TRUE(limb->IsGrounded());
    EXPECT_NEAR(limb->Velocity.Length(), 0, 1e-3f);
    EXPECT_FLOAT_EQ(limb->transform()->Position().x, 2);
}

TEST_F(RigidbodyTest, DragSlowsAndStoppedTimeFreezes) {
    auto* free = Body({0, 100, 0});
    auto* damped = Body({5, 100, 0});
    damped->Drag = 5;
    RunFor(1);
    EXPECT_LT(free->Velocity.y, damped->Velocity.y);
    // Drag balances gravity at g / Drag = 9.81 / 5, about 1.96 units per second downwards.
    EXPECT_GT(damped->Velocity.y, -9.81f / 5 - 0.01f);  // near its terminal speed
    Vec3 before = free->transform()->Position();
    Time::SetTimeScale(0);
    RunFor(0.5f);
    EXPECT_EQ(free->transform()->Position(), before);
    // The time scale is static, so it would stay at zero for later tests if it were not put back.
    Time::SetTimeScale(1);
}

TEST_F(RigidbodyTest, ImpulseThrowsAndTheBodyRestsOnABoxTop) {
    auto* table = Make("table");
    table->transform()->SetPosition({10, 0.5f, 0});
    table->AddComponent<BoxCollider>();  // top at y = 1
    auto* b = Body({10, 3, 0});
    b->Radius = 0.1f;
    b->AddForce({0, 2, 0}, ForceMode::Impulse);
    Frames(5);
    EXPECT_GT(b->transform()->Position().y, 3);
    RunFor(3);
    // Table top 1 plus radius 0.1.
    EXPECT_NEAR(b->transform()->Position().y, 1.1f, 1e-3f);
}
