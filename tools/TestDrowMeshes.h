#pragma once
// Instanced-drawing test: prepares a square grid of placements once and draws
// the mesh at the first 100 of them in one instanced draw each frame.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

// Content cannot name a mesh yet; a scene may pick one of the built-in shapes
// instead (None: only a mesh given in code is drawn).
enum class DevMeshShape : int { None, Cube, Sphere, Cylinder, Capsule, Plane };

class TestDrowMeshes : public engine::Component {
    BURROW_COMPONENT(TestDrowMeshes)
public:
    static constexpr int InstancedCount = 100;

    std::shared_ptr<engine::Mesh> mesh;
    engine::Color material{1, 1, 1, 1};
    int Number = 1000;
    DevMeshShape MeshShape = DevMeshShape::None;

private:
    std::vector<engine::Mat4> Matrices;

public:
    TestDrowMeshes() = default;
    // Placements belong to the component that prepared them.
    TestDrowMeshes(const TestDrowMeshes& o)
        : Component(o), mesh(o.mesh), material(o.material), Number(o.Number), MeshShape(o.MeshShape) {}

    void PrepareMatrices();
    void GPUDrow();
    void CpuDrow();

    const std::vector<engine::Mat4>& PreparedMatrices() const { return Matrices; }

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<engine::Mat4> drawn;  // reused each frame
};

// A mesh holding one of the built-in shapes; null for None.
std::shared_ptr<engine::Mesh> MakeShapeMesh(DevMeshShape shape);
