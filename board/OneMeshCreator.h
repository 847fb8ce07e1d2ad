#pragma once
// Joins every cell of the board into one mesh; with Runtime set, after every
// frame whether or not anything changed.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/MeshFilter.h"

class MeshCreator;
class TestCreateMultipleNodeRenderer;

class OneMeshCreator : public engine::Component {
    BURROW_COMPONENT(OneMeshCreator)
public:
    // Made to refer to the board's own Meshes list at each rebuild (not a copy);
    // null until the first rebuild with a board.
    const std::vector<engine::Ref<MeshCreator>>* OllNodes = nullptr;
    engine::Ref<engine::MeshFilter> meshfilter;

private:
    std::vector<engine::Vec3> VerticesList;
    std::vector<int> TriangleList;

public:
    bool Runtime = false;
    bool OptimizeCreatedMesh = false;

    OneMeshCreator() = default;
    OneMeshCreator(const OneMeshCreator& o)
        : Component(o), meshfilter(o.meshfilter), Runtime(o.Runtime), OptimizeCreatedMesh(o.OptimizeCreatedMesh) {}

    void Recalculate();
    void VerticesAndTris();

    const std::vector<engine::Vec3>& JoinedVertices() const { return VerticesList; }
    const std::vector<int>& JoinedTriangles() const { return TriangleList; }

protected:
    void LateUpdate() override;

private:
    engine::Ref<TestCreateMultipleNodeRenderer> ollNodesOwner;  // the board OllNodes belongs to
    bool warnedNoBoard = false;
};
