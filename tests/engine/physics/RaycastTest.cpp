/*
 * Casts rays at planes and boxes and checks which collider is hit, where, and with what normal.
 * The fixture's helpers build the colliders, and rays mostly fall straight down from y = 50, so
 * expected distances and points can be worked out by hand. Layer masks decide which colliders a
 * ray may meet, and the nearest one left wins. The hit record is reused between casts, so it is
 * read after a cast that succeeded.
 */
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
class RaycastTest : public testsupport::SceneFixture {
protected:
    PlaneCollider* Ground() {
        auto* o = Make("ground");
        o->Layer = Layers::NameToLayer("Ground");
        return o->AddComponent<PlaneCollider>();
    }
    // Expected results rely on a box one unit wide: centred at y = 1, its top is at 1.5.
    BoxCollider* Box(Vec3 at, int layer = Layers::Default) {
        auto* o = Make("box");
        o->Layer = layer;
        o->transform()->SetPosition(at);
        return o->AddComponent<BoxCollider>();
    }
    // From the default height the ground at y = 0 is exactly 50 away, which the distance cases use
    // as their limit.
    Ray Down(float x, float z, float height = 50) { return Ray({x, height, z}, {0, -1, 0}); }
};
}  // namespace

TEST_F(RaycastTest, GroundMaskSeesOnlyTheGround) {
    auto* ground = Ground();
    auto* box = Box({3, 1, 4});
    uint32_t groundMask = Layers::GetMask("Ground");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Down(3, 4), hit, Infinity, groundMask));
    EXPECT_EQ(hit.HitCollider, ground);
    EXPECT_FLOAT_EQ(hit.Point.x, 3);
    EXPECT_FLOAT_EQ(hit.Point.y, 0);
    EXPECT_FLOAT_EQ(hit.Point.z, 4);
    EXPECT_FLOAT_EQ(hit.Distance, 50);
    // Default layers: the box is nearer and "Ground" is a named layer, not ignored.
    ASSERT_TRUE(Physics::Raycast(Down(3, 4), hit));
    EXPECT_EQ(hit.HitCollider, box);
    EXPECT_FLOAT_EQ(hit.Point.y, 1.5f);
    EXPECT_FLOAT_EQ(hit.Normal.y, 1);
    ASSERT_TRUE(Physics::Raycast(Down(10, 10), hit));
    EXPECT_EQ(hit.HitCollider, ground);
    // Both colliders lie on this ray, but neither is on the masked layer, so it reports no hit.
    EXPECT_FALSE(Physics::Raycast(Down(3, 4), hit, Infinity, Layers::GetMask("Water")));
}

TEST_F(RaycastTest, WhatRaycastsDoNotSee) {
    Ground();
    RaycastHit hit;
    struct Case {
        const char* What;
        Ray R;
        float MaxDistance;
        bool Hits;
    } cases[] = {
        {"unlimited reaches far", Down(0, 0, 1e7f), Infinity, true},
        {"just long enough", Down(0, 0, 50), 50, true},
        {"too short", Down(0, 0, 50), 49.9f, false},
        {"pointing away", Ray({0, 5, 0}, {0, 1, 0}), Infinity, false},
        {"parallel", Ray({0, 5, 0}, {1, 0, 0}), Infinity, false},
        {"NaN distance", Down(0, 0), std::nanf(""), false},
    };
    for (auto& c : cases)
        EXPECT_EQ(Physics::Raycast(c.R, hit, c.MaxDistance, Layers::GetMask("Ground")), c.Hits) << c.What;

    auto* ignored = Box({0, 2, 0}, Layers::IgnoreRaycast);
    ASSERT_TRUE(Physics::Raycast(Down(0, 0), hit));
    EXPECT_NE(hit.HitCollider, ignored);
    // With each mask bit set, the IgnoreRaycast layer is included as well, so the box at y = 2 now
    // hides the ground. The default mask is what leaves that layer out.
    ASSERT_TRUE(Physics::Raycast(Down(0, 0), hit, Infinity, ~0u));
    EXPECT_EQ(hit.HitCollider, ignored);

    auto* hidden = Box({5, 2, 0});
    // The next three boxes are taken out in different ways: object inactive, component disabled,
    // object destroyed. The ray must reach the ground each time.
    hidden->gameObject()->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(Down(5, 0), hit));
    EXPECT_NE(hit.HitCollider, hidden);
    auto* disabled = Box({6, 2, 0});
    disabled->Enabled = false;
    ASSERT_TRUE(Physics::Raycast(Down(6, 0), hit));
    EXPECT_NE(hit.HitCollider, disabled);
    auto* gone = Box({7, 2, 0});
    // No frame runs between Destroy and the cast, so a destroyed object must drop out of raycasts
    // at once.
    Destroy(gone->gameObject());
    ASSERT_TRUE(Physics::Raycast(Down(7, 0), hit));
    EXPECT_NE(hit.HitObject(), nullptr);
    EXPECT_EQ(hit.HitObject()->Name, "ground");
}

TEST_F(RaycastTest, RotatedScaledBoxAndBoundedPlane) {
    auto* box = Box({0, 0, 0});
    // A quarter turn about z swings local x onto world y. The scale 4 then reaches 2 above the
    // centre, and the scale 2 reaches 1 to each side along world x.
    box->transform()->SetEulerAngles({0, 0, 90});
    box->transform()->SetLocalScale({4, 2, 2});  // turned: 4 along world y, 2 along world x
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Down(0, 0), hit));
    EXPECT_NEAR(hit.Point.y, 2, 1e-4f);
    EXPECT_NEAR(hit.Normal.y, 1, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Ray({-10, 0, 0}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.Point.x, -1, 1e-4f);
    EXPECT_NEAR(hit.Normal.x, -1, 1e-4f);
    // From inside a box the ray leaves through the far side.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.Point.z, 1, 1e-4f);

    auto* plane = Ground();
    plane->transform()->SetPosition({100, 0, 100});
    plane->Size = {10, 20};
    plane->transform()->SetLocalScale({2, 1, 1});
    // The box is still in the scene, so the mask limits these casts to the plane.
    uint32_t g = Layers::GetMask("Ground");
    EXPECT_TRUE(Physics::Raycast(Down(109, 100), hit, Infinity, g));  // 20 wide after scale
    EXPECT_FALSE(Physics::Raycast(Down(111, 100), hit, Infinity, g));
    // Depth is not scaled: 20 * 1 around z = 100 covers 90 to 110, so 109 hits and 111 misses.
    EXPECT_TRUE(Physics::Raycast(Down(100, 109), hit, Infinity, g));
    EXPECT_FALSE(Physics::Raycast(Down(100, 111), hit, Infinity, g));
}
