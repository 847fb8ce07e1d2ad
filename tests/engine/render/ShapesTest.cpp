/*
 * Checks the geometry code by its numbers alone, with no scene and no GPU context. The built-in
 * meshes are tested triangle by triangle for size, winding and normals, the two-bone solver for
 * where the foot and knee end up, and the camera for agreement between its two directions of
 * mapping.
 */
#include <gtest/gtest.h>

#include "engine/render/DrawList.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/MeshData.h"

using namespace engine;

TEST(ShapesTest, EveryBuiltInShapeFacesOutwardAndFitsTheUnitBox) {
    // Low segment counts are included beside the defaults, because collapsed triangles show up
    // most easily there.
    struct Case {
        const char* Name;
        MeshData Mesh;
    } cases[] = {
        {"cube", shapes::Cube()},         {"sphere", shapes::Sphere()},   {"coarse sphere", shapes::Sphere(4, 2)},
        {"cylinder", shapes::Cylinder()}, {"capsule", shapes::Capsule()}, {"coarse capsule", shapes::Capsule(4, 1)},
        {"cone", shapes::Cone(5)},        {"plane", shapes::Plane()},     {"disc", shapes::Disc(8)}};
    for (const Case& c : cases) {
        const MeshData& m = c.Mesh;
        ASSERT_EQ(m.Normals.size(), m.Positions.size()) << c.Name;
        ASSERT_EQ(m.Indices.size() % 3, 0u) << c.Name;
        for (const Vec3& p : m.Positions) {
            EXPECT_LE(std::fabs(p.x), 0.5f + 1e-5f) << c.Name;
            EXPECT_LE(std::fabs(p.y), 0.5f + 1e-5f) << c.Name;
            EXPECT_LE(std::fabs(p.z), 0.5f + 1e-5f) << c.Name;
        }
        for (size_t t = 0; t < m.Indices.size(); t += 3) {
            Vec3 a = m.Positions[m.Indices[t]], b = m.Positions[m.Indices[t + 1]], d = m.Positions[m.Indices[t + 2]];
            // The cross product follows the order of the indices, so swapping two of them would
            // flip it and fail the outward check. Its length is twice the triangle's area.
            Vec3 face = Vec3::Cross(b - a, d - a);
            // A sliver of no area draws nothing and still costs a triangle.
            ASSERT_GT(face.SqrLength(), 1e-12f) << c.Name << " triangle " << t / 3 << " has no area";
            Vec3 centre = (a + b + d) / 3;
            // The solid shapes surround the origin, so the direction from there to a triangle's
            // centre points outward. Plane and disc are flat and have no such inside, so up is
            // used. Converting to std::string compares the text and not the pointers.
            Vec3 out = c.Name == std::string("plane") || c.Name == std::string("disc") ? Vec3::Up() : centre;
            EXPECT_GT(Vec3::Dot(face, out), 0) << c.Name << " triangle " << t / 3;
            // Stored normals agree with the facing.
            EXPECT_GT(Vec3::Dot(m.Normals[m.Indices[t]], face), -1e-6f) << c.Name << " triangle " << t / 3;
        }
    }
}

// The hip is at height 1 and both bones are 0.5 long, so the foot can get at most 1 unit away. The
// first goal is about 0.88 away and is reached; the third is 5 away, so the leg ends 1 unit along
// that direction.
TEST(ShapesTest, TwoBoneIkReachesGoalsWithinReachAndStretchesTowardOthers) {
    Vec3 hip{0, 1, 0};
    Vec3 fkKnee{0, 0.5f, 0}, fkFoot{0, 0, 0};
    struct Case {
        Vec3 Goal;
        float Weight;
        Vec3 Expect;
    } cases[] = {
        {{0.3f, 0.2f, 0.2f}, 1, {0.3f, 0.2f, 0.2f}},    // within reach: reached
        {{0, 0, 0}, 0, {0, 0, 0}},                      // no weight: the animation's foot
        {{0, 1, 5}, 1, Vec3{0, 1, 0} + Vec3{0, 0, 1}},  // out of reach: stretched toward it
    };
    for (const Case& c : cases) {
        // The result holds hip, knee and foot in that order.
        auto chain = HumanoidFigure::SolveTwoBone(hip, fkKnee, fkFoot, 0.5f, 0.5f, {c.Goal, c.Weight}, {0, 0, 1});
        EXPECT_NEAR(Vec3::Distance(chain[2], c.Expect), 0, 2e-3f);
        // Bones keep their lengths.
        EXPECT_NEAR(Vec3::Distance(chain[0], chain[1]), 0.5f, 1e-3f);
        EXPECT_NEAR(Vec3::Distance(chain[1], chain[2]), 0.5f, 1e-3f);
    }
    // The knee bends toward the pole (forward).
    auto bent = HumanoidFigure::SolveTwoBone(hip, fkKnee, fkFoot, 0.5f, 0.5f, {{0, 0.4f, 0}, 1}, {0, 0, 1});
    EXPECT_GT(bent[1].z, 0.2f);
}

TEST(ShapesTest, CameraMapsWorldToPixelsAndBack) {
    Camera cam;
    cam.Position = {1, 8, -4};
    cam.Rotation = Quat::Euler({60, 10, 0});
    for (Vec2 px : {Vec2{360, 640}, Vec2{10, 20}, Vec2{700, 1200}}) {
        Vec3 origin, dir;
        cam.ScreenPointToRay(px, 720, 1280, origin, dir);
        // Every point along the ray must land on the same pixel, so the distance of 7 is arbitrary
        // as long as it lies in front of the camera.
        Vec3 far = origin + dir * 7;
        Vec3 back = cam.WorldToScreenPoint(far, 720, 1280);
        EXPECT_NEAR(back.x, px.x, 0.05f);
        EXPECT_NEAR(back.y, px.y, 0.05f);
        EXPECT_GT(back.z, 0);
    }
    // Behind the camera reads negative depth.
    EXPECT_LT(cam.WorldToScreenPoint(cam.Position - cam.Rotation * Vec3::Forward(), 720, 1280).z, 0);
}
