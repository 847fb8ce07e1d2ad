/*
 * Start settles the mesh and fills Matrices, and each Update hands the head of that list to
 * Graphics in one call, through the scratch vector drawn. Placements are computed up front, so
 * changing Number afterwards does not by itself alter what GPUDrow shows. CpuDrow reads Number
 * afresh and submits one draw per cell instead.
 */
#include "tools/TestDrowMeshes.h"

#include <algorithm>

#include "engine/render/Graphics.h"
#include "engine/render/MeshData.h"

using namespace engine;

BURROW_REGISTER(TestDrowMeshes) {
    type.Field("material", &TestDrowMeshes::material);
    type.Field("Number", &TestDrowMeshes::Number, {0, 1024});
    type.Enum("MeshShape", &TestDrowMeshes::MeshShape,
              {{"None", DevMeshShape::None},
               {"Cube", DevMeshShape::Cube},
               {"Sphere", DevMeshShape::Sphere},
               {"Cylinder", DevMeshShape::Cylinder},
               {"Capsule", DevMeshShape::Capsule},
               {"Plane", DevMeshShape::Plane}});
}

std::shared_ptr<Mesh> MakeShapeMesh(DevMeshShape shape) {
    MeshData data;
    switch (shape) {
        case DevMeshShape::None:
            return nullptr;
        case DevMeshShape::Cube:
            data = shapes::Cube();
            break;
        case DevMeshShape::Sphere:
            data = shapes::Sphere();
            break;
        case DevMeshShape::Cylinder:
            data = shapes::Cylinder();
            break;
        case DevMeshShape::Capsule:
            data = shapes::Capsule();
            break;
        case DevMeshShape::Plane:
            data = shapes::Plane();
            break;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(data.Positions);
    std::vector<int> indices(data.Indices.begin(), data.Indices.end());
    mesh->SetTriangles(indices);
    // Normals derive from the positions and triangles, so both must be set first.
    mesh->RecalculateNormals();
    return mesh;
}

void TestDrowMeshes::Start() {
    // A mesh set in code before Start wins over MeshShape.
    if (!mesh) mesh = MakeShapeMesh(MeshShape);
    PrepareMatrices();
}

void TestDrowMeshes::Update() { GPUDrow(); }

void TestDrowMeshes::PrepareMatrices() {
    // A negative Number gives an empty grid.
    const int n = std::max(Number, 0);
    // Widening before the multiplication keeps n * n from overflowing int. Entries are appended,
    // so a second call adds to the list.
    Matrices.reserve(Matrices.size() + size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Matrices.push_back(Mat4::TRS({float(i), float(j), 0}, Quat::Identity(), Vec3::One()));
}

void TestDrowMeshes::GPUDrow() {
    if (!mesh) return;
    // Only the drawn head of the list is copied: the rest of a million
    // placements would be copied every frame for nothing.
    const size_t count = std::min(Matrices.size(), size_t(InstancedCount));
    // j varies fastest in the list, so with Number 1000 the 100 drawn are i = 0, j = 0 to 99, a
    // single column; Number 5 gives just 25.
    drawn.assign(Matrices.begin(), Matrices.begin() + std::ptrdiff_t(count));
    Graphics::DrawMeshInstanced(mesh, material, drawn);
}

void TestDrowMeshes::CpuDrow() {
    if (!mesh) return;
    for (int i = 0; i < Number; ++i)
        for (int j = 0; j < Number; ++j)
            Graphics::DrawMesh(mesh, material, Mat4::TRS({float(i), float(j), 0}, Quat::Identity(), Vec3::One()));
}
