#pragma once
// Turns the node-point generator's points and triangles into a mesh.

#include "engine/core/Component.h"
#include "engine/mesh/MeshFilter.h"

class TestCreateMeshFromFacks : public engine::Component {
    BURROW_COMPONENT(TestCreateMeshFromFacks)
public:
    engine::Ref<engine::MeshFilter> Filter;
    bool Create = false;

    void CreateMesh();

protected:
    void Update() override;
};
