#pragma once
// Shows one run of the board's cells: after a frame in which one of them
// rebuilt its geometry, joins the shown cells' pieces into a new mesh.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/MeshFilter.h"

class MeshCreator;
class TestCreateMultipleNodeRenderer;

class MeshPartRenderer : public engine::Component {
    BURROW_COMPONENT(MeshPartRenderer)
public:
    std::vector<engine::Ref<MeshCreator>> OllNodes;
    engine::Ref<engine::MeshFilter> meshfilter;

private:
    std::vector<engine::Vec3> VerticesList;
    std::vector<int> TriangleList;

public:
    bool OptimizeCreatedMesh = false;
    bool WasChanged = false;

    MeshPartRenderer() = default;
    // Working lists are not copied: each part fills its own.
    MeshPartRenderer(const MeshPartRenderer& o)
        : Component(o),
          OllNodes(o.OllNodes),
          meshfilter(o.meshfilter),
          OptimizeCreatedMesh(o.OptimizeCreatedMesh),
          WasChanged(o.WasChanged) {}

    void Recalculate();
    void VerticesAndTris();
    void Changed() { WasChanged = true; }

    const std::vector<engine::Vec3>& JoinedVertices() const { return VerticesList; }
    const std::vector<int>& JoinedTriangles() const { return TriangleList; }

protected:
    void LateUpdate() override;

private:
    friend class TestCreateMultipleNodeRenderer;
    // The board that filled OllNodes with the run of its cells from runFirst on. While
    // OllNodes still is that run, the join reads the board's pieces of the cells.
    engine::Ref<TestCreateMultipleNodeRenderer> runBoard;
    size_t runFirst = 0;
};

// The join both mesh assemblers use: every shown cell's vertices in cell order, its
// triangle indices shifted by the vertices before it. The lists are cleared, not
// freed, so their storage is reused.
void JoinCellPieces(const std::vector<engine::Ref<MeshCreator>>& cells, std::vector<engine::Vec3>& verticesList,
                    std::vector<int>& triangleList);
// One cell's part of that join, if it is shown.
void AppendCellPiece(const MeshCreator& cell, std::vector<engine::Vec3>& verticesList, std::vector<int>& triangleList);

// Steps 1-4 of a rebuild: a new mesh from the joined lists, optimised on request.
std::shared_ptr<engine::Mesh> CreateJoinedMesh(const std::vector<engine::Vec3>& verticesList,
                                               const std::vector<int>& triangleList, bool optimize);
