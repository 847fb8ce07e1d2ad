#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"

using namespace engine;

namespace {

// A 2 x 2 grid of quads in z = 0 facing -z (the board's top orientation), plus
// one vertex that no triangle uses.
std::shared_ptr<Mesh> grid() {
    std::vector<Vec3> v;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x) v.push_back({float(x), float(y), 0});
    v.push_back({9, 9, 9});
    std::vector<int> t;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            int a = y * 3 + x, b = a + 1, c = a + 3, d = a + 4;
            t.insert(t.end(), {a, c, b, c, d, b});
        }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    EXPECT_TRUE(m->SetTriangles(t));
    return m;
}

using Tri = std::array<Vec3, 3>;
// Triangles as position triples, each rotated to start at its smallest vertex, so that two meshes
// with the same geometry and windings compare equal whatever their index order.
std::multiset<std::tuple<float, float, float, float, float, float, float, float, float>> shape(const Mesh& m) {
    std::multiset<std::tuple<float, float, float, float, float, float, float, float, float>> out;
    auto& v = m.Vertices();
    auto& t = m.Triangles();
    auto key = [](Vec3 p) { return std::tuple(p.x, p.y, p.z); };
    for (size_t i = 0; i < t.size(); i += 3) {
        Tri tri{v[t[i]], v[t[i + 1]], v[t[i + 2]]};
        int s = 0;
        for (int k = 1; k < 3; ++k)
            if (key(tri[k]) < key(tri[s])) s = k;
        Vec3 a = tri[s], b = tri[(s + 1) % 3], c = tri[(s + 2) % 3];
        out.insert({a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    }
    return out;
}

}  // namespace

TEST(MeshTest, FreshMeshHasOnlyWhatWasSet) {
    auto m = grid();
    EXPECT_EQ(m->VertexCount(), 10);
    EXPECT_EQ(m->TriangleCount(), 8);
    EXPECT_FALSE(m->HasNormals());
    EXPECT_FALSE(m->HasTangents());
    // Setting triangles fixes the bounds (unused vertex included).
    EXPECT_EQ(m->GetBounds(), (Bounds{{0, 0, 0}, {9, 9, 9}}));
}

TEST(MeshTest, NormalsFollowWindingAndUnusedVertexGetsZero) {
    auto m = grid();
    m->RecalculateNormals();
    ASSERT_EQ(m->Normals().size(), 10u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m->Normals()[i], (Vec3{0, 0, -1})) << i;
    EXPECT_EQ(m->Normals()[9], Vec3{});

    m->RecalculateTangents();
    ASSERT_EQ(m->Tangents().size(), 10u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m->Tangents()[i], (Tangent{1, 0, 0, 1})) << i;
}

TEST(MeshTest, WallNormalsAreHorizontalAndTangentsPerpendicular) {
    // A wall in the plane x = 0 facing +x: tangents cannot be along x there.
    Mesh m;
    std::vector<Vec3> v{{0, 0, 0}, {0, 1, 0}, {0, 0, 6}, {0, 1, 6}};
    m.SetVertices(v);
    ASSERT_TRUE(m.SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 2}));
    m.RecalculateTangents();  // without normals: derived on the fly, not stored
    EXPECT_FALSE(m.HasNormals());
    m.RecalculateNormals();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Normals()[i], (Vec3{1, 0, 0}));
        Tangent t = m.Tangents()[i];
        EXPECT_FLOAT_EQ(Vec3::Dot({t.x, t.y, t.z}, m.Normals()[i]), 0.f);
        EXPECT_FLOAT_EQ(Vec3(t.x, t.y, t.z).Length(), 1.f);
    }
}

TEST(MeshTest, BadTriangleListsAreRefusedAndKeepTheOldList) {
    struct Case {
        const char* name;
        std::vector<int> indices;
    };
    const Case cases[] = {{"not a multiple of 3", {0, 1}}, {"past the end", {0, 1, 10}}, {"negative", {0, -1, 2}}};
    for (const Case& c : cases) {
        auto m = grid();
        LogCapture cap;
        EXPECT_FALSE(m->SetTriangles(c.indices)) << c.name;
        EXPECT_EQ(cap.Count(LogLevel::Error, "Mesh.SetTriangles"), 1) << c.name;
        EXPECT_EQ(m->TriangleCount(), 8) << c.name;
    }
}

TEST(MeshTest, ShrinkingVerticesDropsTrianglesThatNoLongerFit) {
    auto m = grid();
    m->RecalculateNormals();
    std::vector<Vec3> few{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->SetVertices(few);
    EXPECT_EQ(m->TriangleCount(), 0);
    EXPECT_FALSE(m->HasNormals());
    // Same count: triangles and normals stay.
    auto g = grid();
    g->RecalculateNormals();
    std::vector<Vec3> moved(g->Vertices());
    moved[0].z = 1;
    g->SetVertices(moved);
    EXPECT_EQ(g->TriangleCount(), 8);
    EXPECT_TRUE(g->HasNormals());
}

TEST(MeshTest, OptimisationsKeepGeometryWindingAndVertexCount) {
    auto ref = grid();
    auto m = grid();
    m->RecalculateNormals();
    m->RecalculateTangents();
    m->OptimizeReorderVertexBuffer();
    EXPECT_EQ(shape(*m), shape(*ref));
    m->OptimizeIndexBuffers();
    EXPECT_EQ(shape(*m), shape(*ref));
    m->Optimize();
    EXPECT_EQ(shape(*m), shape(*ref));
    EXPECT_EQ(m->VertexCount(), 10);
    // The unused vertex goes to the end and keeps its attributes in step.
    EXPECT_EQ(m->Vertices().back(), (Vec3{9, 9, 9}));
    EXPECT_EQ(m->Normals().back(), Vec3{});
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m->Normals()[i], (Vec3{0, 0, -1}));
    // Vertex fetch order: vertices appear in the order the triangles first use them.
    int next = 0;
    for (int t : m->Triangles()) {
        EXPECT_LE(t, next);
        if (t == next) ++next;
    }
}

TEST(MeshTest, EmptyMeshSurvivesEveryOperation) {
    Mesh m;
    m.RecalculateNormals();
    m.RecalculateTangents();
    m.RecalculateBounds();
    m.Optimize();
    EXPECT_EQ(m.VertexCount(), 0);
    EXPECT_EQ(m.GetBounds(), Bounds{});
    auto g = grid();
    g->Clear();
    EXPECT_EQ(g->VertexCount(), 0);
    EXPECT_EQ(g->TriangleCount(), 0);
    EXPECT_FALSE(g->HasNormals());
}

TEST(MeshTest, VersionsNeverRepeatAcrossMeshesAndHolders) {
    MeshFilter f;
    uint64_t v0 = f.Version();
    auto a = grid();
    auto b = grid();
    f.SetSharedMesh(a);
    uint64_t v1 = f.Version();
    EXPECT_GT(v1, v0);
    a->RecalculateNormals();  // content change of the held mesh
    uint64_t v2 = f.Version();
    EXPECT_GT(v2, v1);
    f.SetSharedMesh(b);
    uint64_t v3 = f.Version();
    EXPECT_GT(v3, v2);
    f.SetSharedMesh(a);  // back to an older mesh: still a new version
    EXPECT_GT(f.Version(), v3);
    uint64_t v4 = f.Version();
    EXPECT_EQ(f.Version(), v4);  // reading changes nothing
    f.SetSharedMesh(nullptr);
    EXPECT_GT(f.Version(), v4);
}

TEST(MeshTest, HolderReleasesThePreviousMesh) {
    MeshFilter f;
    std::weak_ptr<Mesh> first;
    {
        auto m = grid();
        first = m;
        f.SetSharedMesh(m);
    }
    EXPECT_FALSE(first.expired());
    f.SetSharedMesh(grid());
    EXPECT_TRUE(first.expired());
    // A clone (templates are cloned) shares the mesh.
    auto clone = f.Clone();
    EXPECT_EQ(static_cast<MeshFilter*>(clone.get())->SharedMesh(), f.SharedMesh());
}

TEST(MeshTest, ComponentsAreRegistered) {
    const ComponentType* r = Registry::Find("MeshRenderer");
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->FindField("Color"), nullptr);
    EXPECT_NE(Registry::Find("MeshFilter"), nullptr);
    MeshRenderer mr;
    mr.Color = Color::Red();
    auto c = mr.Clone();
    EXPECT_EQ(static_cast<MeshRenderer*>(c.get())->Color, Color::Red());
}
