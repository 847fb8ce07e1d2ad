/*
 * Checks components under tools by running them in a small scene: ribbon meshing, mesh deforming,
 * instanced drawing, digging with the pointer and plain registration. A test spawns its
 * components, sets their fields, then calls a method directly or advances frames. Results are read
 * back from places such as the mesh filter, the pending draw requests, the board's dug cells or
 * the captured log. Point lists, screen size and pointer are state shared across tests, so the
 * fixtures that use them reset them when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/render/Graphics.h"
#include "tests/support/SceneFixture.h"
#include "tools/NodePoint.h"
#include "tools/StartPaint.h"
#include "tools/TestCreateMeshFromFacks.h"
#include "tools/TestDeform.h"
#include "tools/TestDrowMeshes.h"
#include "tools/TestDrowedMesh.h"
#include "tools/TestStaticDictionary.h"

using namespace engine;

namespace {

// Immediate draw requests are kept per frame number, which restarts with every test.
class ToolsTest : public testsupport::SceneFixture {
protected:
    ToolsTest() { Graphics::Clear(); }
};

std::shared_ptr<Mesh> MakeMesh(std::vector<Vec3> v, std::vector<int> t) {
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetTriangles(t);
    m->RecalculateNormals();
    return m;
}

// Positions as a sorted list: Rescalate optimises the mesh, which may reorder vertices.
std::vector<std::array<float, 3>> Sorted(const std::vector<Vec3>& v) {
    // Arrays are used because they compare element by element, x first, then y, then z, which
    // gives std::sort an order. The comparison is exact, so expected values must be the very
    // floats the code writes.
    std::vector<std::array<float, 3>> out;
    for (Vec3 p : v) out.push_back({p.x, p.y, p.z});
    std::sort(out.begin(), out.end());
    return out;
}

struct DeformRig {
    MeshFilter* Filter;
    TestDeform* Deform;
    std::shared_ptr<Mesh> Original;
};

DeformRig MakeDeform(testsupport::SceneFixture& f, GameObject* o, std::shared_ptr<Mesh> mesh) {
    auto* filter = o->AddComponent<MeshFilter>();
    filter->SetSharedMesh(mesh);
    auto* d = o->AddComponent<TestDeform>();
    (void)f;
    return {filter, d, mesh};
}

TEST_F(ToolsTest, RescalateWithNoUpFacingNormalMovesNothing) {
    // A wall (normals along x) and a floor facing down.
    std::vector<Vec3> v{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {3, 0, 0}, {2, 0, 1}};
    auto mesh = MakeMesh(v, {0, 1, 2, 3, 4, 5});
    // Rescalate picks a vertex only when its normal's y is above 0. The wall's normals have y 0
    // and the floor's are negative, so this confirms that neither can be picked.
    for (Vec3 n : mesh->Normals()) ASSERT_LE(n.y, 0);
    DeformRig rig = MakeDeform(*this, Make("deform"), mesh);
    LogCapture log;
    rig.Deform->Rescalate();
    EXPECT_EQ(log.Count(LogLevel::Error, "6number6vertex"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Moved0"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "NeedToMove0"), 1);
    const Mesh& m = *rig.Filter->SharedMesh();
    // Even with nothing to move, the mesh is written back, optimised and given new normals and
    // tangents, so positions are compared without regard to order.
    EXPECT_EQ(Sorted(m.Vertices()), Sorted(v));
    EXPECT_EQ(m.Normals().size(), 6u);
    EXPECT_EQ(m.Tangents().size(), 6u);
}

TEST_F(ToolsTest, RescalateLiftsUpFacingVerticesAndTheirDirectNeighboursOnly) {
    // An up-facing triangle with a vertex at (0, 5, 0); a wall holding (0, 4.6, 0)
    // at 0.4 from it and (0, 4.4, 0) at 0.6; the wall's third vertex is far.
    std::vector<Vec3> v{{0, 5, 0}, {2, 5, -1}, {2, 5, 1}, {0, 4.6f, 0}, {0, 4.4f, 0}, {0, 4.5f, -3}};
    // Index order 0, 2, 1 turns the first triangle upwards; 0, 1, 2 would face it down and leave
    // nothing to lift.
    auto mesh = MakeMesh(v, {0, 2, 1, 3, 4, 5});
    const auto& n = mesh->Normals();
    ASSERT_GT(n[0].y, 0);
    ASSERT_LE(n[3].y, 0);
    ASSERT_LE(n[4].y, 0);
    DeformRig rig = MakeDeform(*this, Make("deform"), mesh);
    rig.Deform->Y = 10;
    LogCapture log;
    rig.Deform->Rescalate();
    EXPECT_EQ(log.Count(LogLevel::Error, "Moved3"), 1);
    // Vertices 0, 1 and 2 face up. Vertex 3 joins because 0.4 is under the 0.5 limit; vertex 4 is
    // 0.6 from vertex 0 and, though only 0.2 from vertex 3, stays, as a joined vertex brings in no
    // others.
    EXPECT_EQ(log.Count(LogLevel::Error, "NeedToMove4"), 1);
    std::vector<Vec3> expected{{0, 10, 0}, {2, 10, -1}, {2, 10, 1}, {0, 10, 0}, {0, 4.4f, 0}, {0, 4.5f, -3}};
    EXPECT_EQ(Sorted(rig.Filter->SharedMesh()->Vertices()), Sorted(expected));
    EXPECT_TRUE(rig.Filter->SharedMesh()->HasTangents());

    // The holder got a mesh of its own; the original is as it was.
    EXPECT_NE(rig.Filter->SharedMesh(), rig.Original);
    EXPECT_EQ(rig.Original->Vertices(), v);

    // A second call works on the moved mesh: the same instance, chosen anew.
    auto instance = rig.Filter->SharedMesh();
    log.Clear();
    rig.Deform->Rescalate();
    // TestDeform remembers the copy it made, so a mesh that is already its own is edited in place
    // and not copied again.
    EXPECT_EQ(rig.Filter->SharedMesh(), instance);
    EXPECT_EQ(log.Count(LogLevel::Error, "6number6vertex"), 1);
}

TEST_F(ToolsTest, RescalateWithoutMeshLogsAndSkips) {
    auto* d = Spawn<TestDeform>("deform");
    LogCapture log;
    d->Rescalate();
    EXPECT_EQ(log.Count(LogLevel::Error, "TestDeform: no mesh"), 1);
}

class MeshFromFacksTest : public testsupport::SceneFixture {
protected:
    // Points and GlobalTraingless are static and outlive a scene, so they are emptied before and
    // after each test. Indices then start at 0 again, and Init overwrites the old entry in the
    // remembered positions.
    MeshFromFacksTest() {
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        GameObject* o = Make("ribbon");
        filter = o->AddComponent<MeshFilter>();
        builder = o->AddComponent<TestCreateMeshFromFacks>();
        builder->Filter = filter;
    }
    // A derived destructor body runs before the base one, so any point destroyed by the base finds
    // no entry for itself and records nothing.
    ~MeshFromFacksTest() override {
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
    }
    MeshFilter* filter = nullptr;
    TestCreateMeshFromFacks* builder = nullptr;
};

TEST_F(MeshFromFacksTest, EmptyListsGiveAnEmptyMesh) {
    builder->CreateMesh();
    ASSERT_TRUE(filter->SharedMesh());
    EXPECT_EQ(filter->SharedMesh()->VertexCount(), 0);
    EXPECT_EQ(filter->SharedMesh()->TriangleCount(), 0);
}

TEST_F(MeshFromFacksTest, PointsAndTrianglesBecomeTheMesh) {
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}}) {
        auto* n = Spawn<NodePoint>("p");
        n->NodePosition = p;
        n->Init();
    }
    // AddTris looks only at the indices passed in, so any of the three points could take this
    // call.
    NodePoint::Points[0]->AddTris({0, 1, 2});
    builder->CreateMesh();
    const Mesh& m = *filter->SharedMesh();
    EXPECT_EQ(m.Vertices(), (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(m.Triangles(), (std::vector<int>{2, 1, 0}));
    ASSERT_TRUE(m.HasNormals());
    // Stored triangles face up in the mesh's own winding.
    EXPECT_GT(m.Normals()[0].y, 0.99f);
}

TEST_F(MeshFromFacksTest, CreateRebuildsEveryFrameOnlyWhileSet) {
    Frame();
    EXPECT_FALSE(filter->SharedMesh());
    builder->Create = true;
    Frame();
    // Holding first keeps that mesh alive, so its address cannot be reused and a different pointer
    // proves that a new mesh was built.
    auto first = filter->SharedMesh();
    ASSERT_TRUE(first);
    Frame();
    EXPECT_NE(filter->SharedMesh(), first);
    builder->Create = false;
    auto last = filter->SharedMesh();
    Frames(2);
    EXPECT_EQ(filter->SharedMesh(), last);
}

TEST_F(MeshFromFacksTest, MissingFilterIsLoggedNotFollowed) {
    builder->Filter = nullptr;
    LogCapture log;
    builder->CreateMesh();
    EXPECT_EQ(log.Count(LogLevel::Error, "no Filter"), 1);
}

TEST_F(ToolsTest, DrowMeshesPreparesTheGridOnceAndDrawsTheFirstHundredInstanced) {
    auto* d = Spawn<TestDrowMeshes>("draw");
    d->Number = 12;
    d->MeshShape = DevMeshShape::Cube;
    d->material = Color{0.2f, 0.6f, 0.2f, 1};
    Frame();
    ASSERT_TRUE(d->mesh);
    EXPECT_GT(d->mesh->TriangleCount(), 0);
    const auto& m = d->PreparedMatrices();
    ASSERT_EQ(m.size(), 144u);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            // 12 rows of 12 give 144 placements, with j running fastest: entry i * 12 + j sits at
            // (i, j, 0).
            Vec3 at = m[size_t(i * 12 + j)].MultiplyPoint({0, 0, 0});
            EXPECT_EQ(at, (Vec3{float(i), float(j), 0}));
            EXPECT_EQ(m[size_t(i * 12 + j)].MultiplyVector({1, 1, 1}), (Vec3{1, 1, 1}));
        }
    // Each pass checks the request left by the frame before it, then runs another; a size of 1
    // shows that requests do not pile up over frames.
    for (int frame = 0; frame < 3; ++frame) {
        const auto& pending = Graphics::Pending();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].Source, d->mesh);
        EXPECT_EQ(pending[0].Color, d->material);
        ASSERT_EQ(pending[0].Placements.size(), 100u);
        // Only the first 100 of the 144 are drawn. Entry 99 is 8 * 12 + 3, hence (8, 3, 0).
        EXPECT_EQ(pending[0].Placements[99].MultiplyPoint({}), (Vec3{8, 3, 0}));
        Frame();
    }
    // Placements are not rebuilt when Number changes.
    d->Number = 2;
    Frame();
    EXPECT_EQ(d->PreparedMatrices().size(), 144u);
}

TEST_F(ToolsTest, DrowMeshesDrawsFewerThanAHundredAndNothingWithoutAMesh) {
    auto* small = Spawn<TestDrowMeshes>("small");
    small->Number = 3;
    small->mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    auto* none = Spawn<TestDrowMeshes>("none");
    none->Number = 3;
    Frame();
    EXPECT_FALSE(none->mesh);
    const auto& pending = Graphics::Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Placements.size(), 9u);
}

TEST_F(ToolsTest, CpuDrowIssuesOneDrawPerPlacement) {
    auto* d = Spawn<TestDrowMeshes>("draw");
    d->Number = 4;
    d->mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    d->Enabled = false;  // no instanced draw in the way
    Frame();
    d->CpuDrow();
    const auto& pending = Graphics::Pending();
    ASSERT_EQ(pending.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        ASSERT_EQ(pending[k].Placements.size(), 1u);
        EXPECT_EQ(pending[k].Placements[0].MultiplyPoint({}), (Vec3{float(k / 4), float(k % 4), 0}));
    }
}

class DrowedMeshTest : public testsupport::SceneFixture {
protected:
    // A 640 by 960 screen over 64 cells makes a cell 10 pixels wide and 15 high, which keeps
    // expected cells easy to work out.
    DrowedMeshTest() {
        TestCreateMultipleNodeRenderer::RefreshNumber = 50;
        Input::SetScreenSize(640, 960);
        GameObject* cell = scene->CreateTemplate("cell");
        cell->AddComponent<MeshCreator>();
        GameObject* b = Make("board");
        board = b->AddComponent<TestCreateMultipleNodeRenderer>();
        board->RefObject = cell;
        board->AmountOnRow = 64;
        board->BlockLastLines = false;
        GameObject* p = Make("part0", b);
        auto* part = p->AddComponent<MeshPartRenderer>();
        part->meshfilter = p->AddComponent<MeshFilter>();
        board->PartRenderer.push_back(part);
        board->Init();
        digger = Spawn<TestDrowedMesh>("digger");
        digger->TestNode = board;
        Frame();
    }
    ~DrowedMeshTest() override {
        // Screen size and pointer live in Input, not in the scene, so they would carry over into
        // the next test.
        Input::SetScreenSize(720, 1280);
        Input::Reset();
    }
    // Walks x outside and y inside; expected lists must be written in that order, since vectors
    // compare element by element.
    std::vector<GridPoint> Dug() const {
        std::vector<GridPoint> out;
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
                if (board->IsDrowed({x, y})) out.push_back({x, y});
        return out;
    }
    void Hold(Vec2 pixel, int frames = 1) {
        Input::SetPointer(true, pixel);
        Frames(frames);
    }
    TestCreateMultipleNodeRenderer* board = nullptr;
    TestDrowedMesh* digger = nullptr;
};

TEST_F(DrowedMeshTest, ScreenCentreDigsCell32x32) {
    Hold({320, 480});
    EXPECT_EQ(Dug(), (std::vector<GridPoint>{{32, 32}}));
}

TEST_F(DrowedMeshTest, ScreenFractionRoundsHalfToEven) {
    // 640 x 960 with size 64: x = px / 10, y = py / 15.
    struct Case {
        Vec2 Pixel;
        GridPoint Cell;
    } cases[] = {
        {{0, 0}, {0, 0}},          {{325, 480}, {32, 32}},  // 32.5 -> 32
        {{335, 480}, {34, 32}},                             // 33.5 -> 34
        {{324, 487.5f}, {32, 32}},                          // y 32.5 -> 32
        {{326, 502.5f}, {33, 34}},                          // 32.6 -> 33, 33.5 -> 34
        {{14, 22}, {1, 1}},                                 // 1.4 -> 1, 1.4667 -> 1
        {{5, 7.5f}, {0, 0}},                                // 0.5 -> 0 both ways
        {{15, 22.5f}, {2, 2}},                              // 1.5 -> 2
    };
    for (auto& c : cases) {
        // The halves here are exact in binary, for example 335 / 640 = 0.5234375 and times 64
        // gives 33.5, so the rounding rule decides and not a float error.
        EXPECT_EQ(TestDrowedMesh::RoundHalfToEven(c.Pixel.x / 640.f * 64.f), double(c.Cell.x));
        EXPECT_EQ(TestDrowedMesh::RoundHalfToEven(c.Pixel.y / 960.f * 64.f), double(c.Cell.y));
    }
    for (auto& c : cases) {
        Hold(c.Pixel);
        EXPECT_TRUE(board->IsDrowed(c.Cell)) << c.Pixel.x << ", " << c.Pixel.y;
    }
}

TEST_F(DrowedMeshTest, NothingWithoutAHeldPointer) {
    Input::SetPointer(false, {320, 480});
    Frames(3);
    EXPECT_TRUE(Dug().empty());
}

TEST_F(DrowedMeshTest, DiscIsStrictlyInsideTheRadius) {
    digger->MoseSize = 2;
    Hold({320, 480});
    std::vector<GridPoint> expected;
    // With radius 2 the corner (33, 33) is at about 1.41 and counts, while (34, 32) is at exactly
    // 2 and does not, which leaves a 3 by 3 block.
    for (int x = 31; x <= 33; ++x)
        for (int y = 31; y <= 33; ++y) expected.push_back({x, y});
    EXPECT_EQ(Dug(), expected);
}

TEST_F(DrowedMeshTest, OffScreenAndDegenerateInputDigNothing) {
    struct Case {
        int Radius;
        Vec2 Pixel;
        Vec2 Screen;
    } cases[] = {
        {0, {320, 480}, {640, 960}},   // radius 0: no cell is strictly inside
        {-3, {320, 480}, {640, 960}},  // negative radius: empty range
        {1, {-400, 480}, {640, 960}},  // left of the screen: off the board, ignored
        {1, {320, 1e9f}, {640, 960}},  // far above: no int overflow
        {1, {320, 480}, {0, 960}},     // zero-width screen
    };
    for (auto& c : cases) {
        digger->MoseSize = c.Radius;
        Input::SetScreenSize(int(c.Screen.x), int(c.Screen.y));
        Hold(c.Pixel);
    }
    // One check after the loop is enough, as dug cells stay: a dig in any of the cases would still
    // show here.
    EXPECT_TRUE(Dug().empty());
}

TEST_F(DrowedMeshTest, SetDrowedUsesMoseSize) {
    digger->MoseSize = 2;
    digger->SetDrowed(10, 10);
    EXPECT_EQ(Dug().size(), 9u);
    digger->TestNode = nullptr;
    digger->SetDrowed(20, 20);  // no board: nothing, no crash
    // A dig at (20, 20) would add cells well away from the first nine, so an unchanged count shows
    // that nothing happened.
    EXPECT_EQ(Dug().size(), 9u);
}

TEST_F(ToolsTest, EmptyHoldersRegisterAndStart) {
    Spawn<StartPaint>("paint");
    Spawn<TestStaticDictionary>("dict");
    Frame();
    EXPECT_TRUE(TestStaticDictionary::OllVertices.empty());
    // Components are looked up by the class name as text, the form in which registration files
    // them.
    EXPECT_NE(Registry::Find("StartPaint"), nullptr);
    EXPECT_NE(Registry::Find("TestStaticDictionary"), nullptr);
}

}  // namespace
