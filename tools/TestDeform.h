#pragma once
// Mesh tool: lifts the upper surface of the mesh on its own object to height Y.

#include <memory>

#include "engine/core/Component.h"
#include "engine/mesh/Mesh.h"

class TestDeform : public engine::Component {
    BURROW_COMPONENT(TestDeform)
private:
    float speed = 100;

public:
    float Y = 10;

    TestDeform() = default;
    // A copy edits a mesh instance of its own, not the original's.
    TestDeform(const TestDeform& o) : Component(o), speed(o.speed), Y(o.Y) {}

    void Rescalate();

private:
    std::shared_ptr<engine::Mesh> ownMesh();
    std::weak_ptr<engine::Mesh> instance;  // the copy this component made of the holder's mesh
};
