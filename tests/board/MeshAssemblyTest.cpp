// Joining the cells' pieces into part meshes and into one board mesh.
#include <set>
#include <tuple>

#include "board/OneMeshCreator.h"
#include "engine/core/Log.h"
#include "tests/board/BoardFixture.h"

using namespace engine;
using MeshAssemblyTest = BoardFixture;

TEST_F(MeshAssemblyTest, DugCellThenWallGiveTenVerticesAndShiftedIndices) {
    MakeBoard(12);
    board->SetDrowed(5, 5);
    // Just the dug cell, then its left neighbour with a single NR wall, in a part of their own.
    MeshCreator* wall = Cell(4, 5);
    wall->CeckNeicborn();
    ASSERT_TRUE(wall->NeighbornMode && wall->NR);
    auto* part = Spawn<MeshPartRenderer>("part");
    part->meshfilter = part->gameObject()->AddComponent<MeshFilter>();
    part->OllNodes = {Cell(3, 5), Cell(5, 5), Cell(6, 9), wall};  // unshown cells are skipped
    part->Recalculate();
    auto mesh = part->meshfilter->SharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->VertexCount(), 10);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 2, 1, 2, 3, 1, 8, 7, 5, 8, 9, 7}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh->Vertices()[i], Cell(5, 5)->node->vertices[i]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh->Vertices()[4 + i], wall->node->vertices[i]);
    EXPECT_FALSE(mesh->HasNormals());
    EXPECT_FALSE(mesh->HasTangents());
    EXPECT_FALSE(part->WasChanged);
}

TEST_F(MeshAssemblyTest, PartRebuildsOnlyAfterAChangeAndReleasesTheOldMesh) {
    MakeBoard(8, 2);
    Frame();
    EXPECT_FALSE(Part(0)->meshfilter->SharedMesh());  // nothing dug, nothing shown
    board->SetDrowed(2, 2);                           // part 0 holds x = 0 ... 3
    EXPECT_TRUE(Part(0)->WasChanged);
    Frame();
    std::weak_ptr<Mesh> first = Part(0)->meshfilter->SharedMesh();
    ASSERT_FALSE(first.expired());
    EXPECT_FALSE(Part(1)->meshfilter->SharedMesh());
    Frames(10);  // the checks spread and settle
    uint64_t settled = Part(0)->meshfilter->Version();
    EXPECT_TRUE(first.expired());
    Frame();
    EXPECT_EQ(Part(0)->meshfilter->Version(), settled);  // no change: no rebuild

    // After an erase the part shows nothing: an empty mesh, not the old one.
    board->Erase(board->GetNormalIndex(2, 2));
    Frames(10);
    auto empty = Part(0)->meshfilter->SharedMesh();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->VertexCount(), 0);
    EXPECT_EQ(empty->TriangleCount(), 0);
}

TEST_F(MeshAssemblyTest, OptimisedMeshHasNormalsAndTheSameTriangles) {
    MakeBoard(10, 1);
    Part()->OptimizeCreatedMesh = true;
    for (int x = 3; x <= 6; ++x) board->SetDrowed(x, 4);
    Frames(10);
    auto mesh = Part()->meshfilter->SharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Normals().size(), mesh->Vertices().size());
    EXPECT_EQ(mesh->Tangents().size(), mesh->Vertices().size());
    EXPECT_EQ(mesh->VertexCount(), int(Part()->JoinedVertices().size()));
    // Same triangles as position triples (optimisation reorders, never reshapes or flips).
    auto triples = [](const std::vector<Vec3>& v, const std::vector<int>& t) {
        std::multiset<std::tuple<float, float, float, float, float, float, float, float, float>> out;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vec3 p[3] = {v[t[i]], v[t[i + 1]], v[t[i + 2]]};
            int s = 0;
            for (int k = 1; k < 3; ++k)
                if (std::tie(p[k].x, p[k].y, p[k].z) < std::tie(p[s].x, p[s].y, p[s].z)) s = k;
            Vec3 a = p[s], b = p[(s + 1) % 3], c = p[(s + 2) % 3];
            out.insert({a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
        }
        return out;
    };
    EXPECT_EQ(triples(mesh->Vertices(), mesh->Triangles()),
              triples(Part()->JoinedVertices(), Part()->JoinedTriangles()));
    // The dug tops face -z.
    int down = 0;
    for (const Vec3& n : mesh->Normals()) down += n.z < -0.99f;
    EXPECT_GT(down, 0);
}

TEST_F(MeshAssemblyTest, OneMeshCreatorJoinsTheWholeBoardInCellOrder) {
    MakeBoard(8, 2);
    auto* one = Spawn<OneMeshCreator>("one");
    one->meshfilter = one->gameObject()->AddComponent<MeshFilter>();
    board->SetDrowed(1, 1);
    board->SetDrowed(6, 6);
    Frames(10);
    EXPECT_FALSE(one->meshfilter->SharedMesh());  // Runtime off: only on request
    one->Recalculate();
    EXPECT_EQ(one->OllNodes, &board->Meshes);  // the board's own list, not a copy
    auto mesh = one->meshfilter->SharedMesh();
    size_t parts = Part(0)->JoinedVertices().size() + Part(1)->JoinedVertices().size();
    EXPECT_EQ(size_t(mesh->VertexCount()), parts);
    EXPECT_EQ(size_t(mesh->Triangles().size()), Part(0)->JoinedTriangles().size() + Part(1)->JoinedTriangles().size());
    EXPECT_EQ(mesh->Vertices().front(), Part(0)->JoinedVertices().front());

    one->Runtime = true;
    uint64_t v = one->meshfilter->Version();
    Frame();
    EXPECT_GT(one->meshfilter->Version(), v);  // every frame, changed or not
    v = one->meshfilter->Version();
    Frame();
    EXPECT_GT(one->meshfilter->Version(), v);
}

TEST_F(MeshAssemblyTest, OneMeshCreatorWithoutBoardJoinsNothing) {
    TestCreateMultipleNodeRenderer::Instance = nullptr;
    auto* one = Spawn<OneMeshCreator>("one");
    one->meshfilter = one->gameObject()->AddComponent<MeshFilter>();
    one->Runtime = true;
    LogCapture cap;
    Frames(3);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "OneMeshCreator"), 1);
    ASSERT_TRUE(one->meshfilter->SharedMesh());
    EXPECT_EQ(one->meshfilter->SharedMesh()->VertexCount(), 0);
}
