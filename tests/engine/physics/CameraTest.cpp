/*
 * Checks the camera's conversions between screen pixels and world rays, and the choice of the main
 * camera. Each conversion test sends a pixel out as a ray, takes a point along that ray and
 * projects it back, which must give the same pixel. The screen size is static state in Input, so a
 * test sets it before it uses a camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
using CameraTest = testsupport::SceneFixture;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(CameraTest, RayThroughScreenPoints) {
    Input::SetScreenSize(400, 400);
    auto* cam = Spawn<SceneCamera>("camera");
    // Half of 90 degrees has a tangent of 1, so on a square screen an edge lies as far sideways as
    // forward: pixel (400, 200) gives {1, -1, 0}.
    cam->FieldOfView = 90;
    // The near plane is flat, so corner rays too start at y = 10 - 1 = 9.
    cam->NearClipPlane = 1;
    cam->transform()->SetPosition({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});  // looking straight down
    struct Case {
        Vec2 Pixel;
        Vec3 Direction;  // before normalising
    } cases[] = {
        {{200, 200}, {0, -1, 0}},
        // y from the bottom: the screen's top edge lies toward world +z.
        {{200, 400}, {0, -1, 1}},
        {{400, 200}, {1, -1, 0}},
        {{0, 0}, {-1, -1, -1}},
    };
    for (auto& c : cases) {
        Ray r = cam->ScreenPointToRay(c.Pixel);
        ExpectNear(r.Direction, c.Direction.Normalized());
        // Starts on the near plane, one unit below the camera.
        EXPECT_NEAR(r.Origin.y, 9, 1e-4f);
        // The distance 7 is arbitrary: points along one ray share a pixel.
        Vec3 back = cam->WorldToScreenPoint(r.GetPoint(7));
        EXPECT_NEAR(back.x, c.Pixel.x, 1e-2f);
        EXPECT_NEAR(back.y, c.Pixel.y, 1e-2f);
        EXPECT_GT(back.z, 0);
    }
}

TEST_F(CameraTest, TiltedCameraRoundTripsOnWideScreen) {
    Input::SetScreenSize(720, 1280);
    auto* cam = Spawn<SceneCamera>("camera");
    cam->FieldOfView = 50;
    cam->transform()->SetPosition({32, 70, -20});
    cam->transform()->SetEulerAngles({60, 10, 0});
    for (Vec2 px : {Vec2{0, 0}, Vec2{720, 1280}, Vec2{100, 900}, Vec2{360, 640}}) {
        Ray r = cam->ScreenPointToRay(px);
        EXPECT_NEAR(r.Direction.Length(), 1, 1e-5f);
        Vec3 s = cam->WorldToScreenPoint(r.GetPoint(40));
        EXPECT_NEAR(s.x, px.x, 0.05f);
        EXPECT_NEAR(s.y, px.y, 0.05f);
    }
}

TEST_F(CameraTest, MainIsTheLatestActiveMarkedCamera) {
    EXPECT_EQ(SceneCamera::Main(), nullptr);
    auto* first = Spawn<SceneCamera>("first");
    auto* helper = Spawn<SceneCamera>("helper");
    helper->IsMain = false;
    EXPECT_EQ(SceneCamera::Main(), first);
    auto* second = Spawn<SceneCamera>("second");
    EXPECT_EQ(SceneCamera::Main(), second);
    // Deactivating the newest marked camera hands the role back to the earlier one; the unmarked
    // helper is passed over although it was made later.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(SceneCamera::Main(), first);
    Destroy(first->gameObject());
    EXPECT_EQ(SceneCamera::Main(), nullptr);
}
