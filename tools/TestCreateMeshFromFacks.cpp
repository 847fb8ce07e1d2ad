/*
 * Builds a mesh from the shared NodePoint lists, on command or at each update while Create is set,
 * and hands it to Filter.
 */
#include "tools/TestCreateMeshFromFacks.h"

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "tools/NodePoint.h"

using namespace engine;

BURROW_REGISTER(TestCreateMeshFromFacks) {
    type.Field("Filter", &TestCreateMeshFromFacks::Filter);
    type.Field("Create", &TestCreateMeshFromFacks::Create);
    type.Command("CreateMesh", &TestCreateMeshFromFacks::CreateMesh);
}

void TestCreateMeshFromFacks::Update() {
    if (Create) CreateMesh();
}

void TestCreateMeshFromFacks::CreateMesh() {
    if (!Filter) {
        Log::Error("TestCreateMeshFromFacks: no Filter, mesh not built");
        return;
    }
    std::vector<Vec3> vertices;
    vertices.reserve(NodePoint::Points.size());
    // Each slot yields a vertex, even when its object is gone, so the indices in GlobalTraingless
    // keep matching.
    for (size_t k = 0; k < NodePoint::Points.size(); ++k) vertices.push_back(NodePoint::PositionOf(int(k)));
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(NodePoint::GlobalTraingless);
    mesh->RecalculateNormals();
    Filter->SetSharedMesh(mesh);
}
