#include <gtest/gtest.h>

#include "engine/render/DrawList.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/MeshData.h"
#include "engine/render/StaticShapes.h"

using namespace engine;

TEST(ShapesTest, EveryBuiltInShapeFacesOutwardAndFitsTheUnitBox) {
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
            Vec3 face = Vec3::Cross(b - a, d - a);
            // A sliver of no area draws nothing and still costs a triangle.
            ASSERT_GT(face.SqrLength(), 1e-12f) << c.Name << " triangle " << t / 3 << " has no area";
            Vec3 centre = (a + b + d) / 3;
            Vec3 out = c.Name == std::string("plane") || c.Name == std::string("disc") ? Vec3::Up() : centre;
            EXPECT_GT(Vec3::Dot(face, out), 0) << c.Name << " triangle " << t / 3;
            // Stored normals agree with the facing.
            EXPECT_GT(Vec3::Dot(m.Normals[m.Indices[t]], face), -1e-6f) << c.Name << " triangle " << t / 3;
        }
    }
}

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
        Vec3 far = origin + dir * 7;
        Vec3 back = cam.WorldToScreenPoint(far, 720, 1280);
        EXPECT_NEAR(back.x, px.x, 0.05f);
        EXPECT_NEAR(back.y, px.y, 0.05f);
        EXPECT_GT(back.z, 0);
    }
    // Behind the camera reads negative depth.
    EXPECT_LT(cam.WorldToScreenPoint(cam.Position - cam.Rotation * Vec3::Forward(), 720, 1280).z, 0);
}

// Joined scenery keeps each shape where its placement puts it, in its colour,
// facing out (a mirrored placement too), and seen from above leaves out only
// the faces turned straight down.
TEST(ShapesTest, JoinedShapesStayInPlaceFacingOutInTheirColours) {
    struct Case {
        const char* Name;
        Shape Kind;
        Mat4 World;
        bool FromAbove;
        size_t Triangles;  // 0: fewer than the shape on its own
    } cases[] = {
        {"cube", Shape::Cube, Mat4::TRS({1, 2, 3}, Quat::Euler({0, 30, 0}), {2, 1, 3}), false, 12},
        {"cube from above", Shape::Cube, Mat4::TRS({1, 2, 3}, Quat::Euler({0, 30, 0}), {2, 1, 3}), true, 10},
        {"mirrored cube", Shape::Cube, Mat4::TRS({0, 1, 0}, {}, {-1, 1, 1}), true, 10},
        {"tilted cube keeps its bottom", Shape::Cube, Mat4::TRS({}, Quat::Euler({20, 0, 0}), {1, 1, 1}), true, 12},
        {"cone from above", Shape::Cone, Mat4::TRS({}, {}, {4, 3, 4}), true, 0},
        {"bush", Shape::Sphere, Mat4::TRS({-5, 1, 2}, {}, {3, 2, 2.5f}), false, 0},
    };
    for (const Case& c : cases) {
        StaticShapes::Placed placed[] = {{c.Kind, c.World, {0.2f, 0.6f, 0.3f, 1}}};
        MeshData m = StaticShapes::Join(placed, c.FromAbove);
        ASSERT_EQ(m.Colors.size(), m.Positions.size()) << c.Name;
        ASSERT_EQ(m.Normals.size(), m.Positions.size()) << c.Name;
        for (const Color& col : m.Colors) EXPECT_EQ(col, placed[0].Tint) << c.Name;
        size_t tris = m.Indices.size() / 3;
        if (c.Triangles)
            EXPECT_EQ(tris, c.Triangles) << c.Name;
        else
            EXPECT_LT(tris, MeshData(c.Kind == Shape::Cone ? shapes::Cone() : shapes::Sphere()).Indices.size() / 3)
                << c.Name;
        Vec3 centre = c.World.MultiplyPoint({});
        for (size_t t = 0; t < m.Indices.size(); t += 3) {
            Vec3 a = m.Positions[m.Indices[t]], b = m.Positions[m.Indices[t + 1]], d = m.Positions[m.Indices[t + 2]];
            Vec3 face = Vec3::Cross(b - a, d - a);
            EXPECT_GT(Vec3::Dot(face, (a + b + d) / 3 - centre), 0) << c.Name << " triangle " << t / 3;
            EXPECT_GT(Vec3::Dot(m.Normals[m.Indices[t]], face), -1e-6f) << c.Name << " triangle " << t / 3;
            // Every corner lies inside the placed unit box.
            for (Vec3 p : {a, b, d}) {
                Vec3 local = c.World.Inverse().MultiplyPoint(p);
                EXPECT_LE(std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}), 0.5f + 1e-4f)
                    << c.Name;
            }
        }
    }
}
