/*
 * Joins the geometry of the cells in OllNodes into one new mesh and gives it to the mesh filter.
 * Changed only raises a flag, and LateUpdate answers any number of raises in a frame with one
 * Recalculate. The join takes the board's stored pieces while they describe the same cells, and
 * otherwise walks the cells' own nodes.
 */
#include "board/MeshPartRenderer.h"

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(MeshPartRenderer) {
    type.Field("OllNodes", &MeshPartRenderer::OllNodes);
    type.Field("meshfilter", &MeshPartRenderer::meshfilter);
    type.Field("OptimizeCreatedMesh", &MeshPartRenderer::OptimizeCreatedMesh);
    type.Field("WasChanged", &MeshPartRenderer::WasChanged);
    type.Command("Recalculate", &MeshPartRenderer::Recalculate);
    type.Command("Changed", &MeshPartRenderer::Changed);
}

void JoinCellPieces(const std::vector<Ref<MeshCreator>>& cells, std::vector<Vec3>& verticesList,
                    std::vector<int>& triangleList) {
    verticesList.clear();
    triangleList.clear();
    for (const Ref<MeshCreator>& ref : cells)
        if (const MeshCreator* cell = ref.Get()) AppendCellPiece(*cell, verticesList, triangleList);
}

void AppendCellPiece(const MeshCreator& cell, std::vector<Vec3>& verticesList, std::vector<int>& triangleList) {
    if (!cell.node) return;
    // The board's takePiece tests the same condition; change both together or the two joins
    // differ.
    if (!cell.Drowed && !cell.NeighbornMode) return;
    const Node& node = *cell.node;
    // Taken before this cell's vertices go in: with 4 vertices already listed, triangle 0 2 1
    // becomes 4 6 5.
    int base = int(verticesList.size());
    for (int t : node.tris) triangleList.push_back(base + t);
    verticesList.insert(verticesList.end(), node.vertices.begin(), node.vertices.end());
}

std::shared_ptr<Mesh> CreateJoinedMesh(const std::vector<Vec3>& verticesList, const std::vector<int>& triangleList,
                                       bool optimize) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(verticesList);
    mesh->SetTriangles(triangleList);
    if (optimize) {
        mesh->RecalculateNormals();
        mesh->RecalculateTangents();
        mesh->RecalculateBounds();
        mesh->OptimizeReorderVertexBuffer();
        mesh->OptimizeIndexBuffers();
        mesh->Optimize();
    }
    return mesh;
}

void MeshPartRenderer::LateUpdate() {
    if (WasChanged) Recalculate();
}

void MeshPartRenderer::VerticesAndTris() {
    TestCreateMultipleNodeRenderer* board = runBoard.Get();
    // An OllNodes list edited since the board filled it fails HoldsRun and is joined cell by cell.
    if (board && board->HoldsRun(OllNodes, runFirst))
        board->JoinPieces(runFirst, OllNodes.size(), VerticesList, TriangleList);
    else
        JoinCellPieces(OllNodes, VerticesList, TriangleList);
}

void MeshPartRenderer::Recalculate() {
    VerticesAndTris();
    std::shared_ptr<Mesh> mesh = CreateJoinedMesh(VerticesList, TriangleList, OptimizeCreatedMesh);
    // Cleared even without a meshfilter, so such a part joins once per change, not every frame.
    WasChanged = false;
    if (meshfilter) meshfilter->SetSharedMesh(std::move(mesh));
}
