#include "board/GroundSurface.h"

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(GroundSurface) {
    type.Field("Part", &GroundSurface::Part);
    type.Field("meshfilter", &GroundSurface::meshfilter);
    type.Command("Recalculate", &GroundSurface::Recalculate);
}

void GroundSurface::AddCellGround(const MeshCreator& cell, std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    if (!cell.node || cell.Drowed) return;
    const Node& n = *cell.node;
    // Corner indices of the ground piece, wound like the board's tops (facing -z).
    static const int full[] = {0, 2, 1, 2, 3, 1};
    const int* tri = full;
    int count = 6;
    if (cell.NeighbornMode) {
        // What the part shows decides what is left of the ground: the same case order as the node.
        static const int besideNDL[] = {0, 3, 1}, besideNLU[] = {2, 3, 1}, besideNDR[] = {0, 2, 1},
                         besideNUR[] = {0, 2, 3};
        count = 3;
        if (n.WasDrowed)
            return;  // a full floor between opposite dug sides
        else if (n.NL && n.ND)
            tri = besideNDL;
        else if (n.NL && n.NU)
            tri = besideNLU;
        else if (n.NR && n.ND)
            tri = besideNDR;
        else if (n.NR && n.NU)
            tri = besideNUR;
        else
            count = 6;  // a single wall: the whole square is still ground
    }
    // Whole-number corners: the walls' ground-level rim (their feet) stands on them.
    const float z = float(Node::Down);
    const float x = float(n.Position.x), y = float(n.Position.y);
    int base = int(vertices.size());
    vertices.push_back({x, y, z});
    vertices.push_back({x + 1, y, z});
    vertices.push_back({x, y + 1, z});
    vertices.push_back({x + 1, y + 1, z});
    for (int i = 0; i < count; ++i) triangles.push_back(base + tri[i]);
}

void GroundSurface::Recalculate() {
    verticesList.clear();
    triangleList.clear();
    if (MeshPartRenderer* part = Part.Get()) {
        for (const Ref<MeshCreator>& ref : part->OllNodes)
            if (MeshCreator* cell = ref.Get()) AddCellGround(*cell, verticesList, triangleList);
        seenVersion = part->meshfilter ? part->meshfilter->Version() : 0;
        seenCells = part->OllNodes.size();
    }
    built = true;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(verticesList);
    mesh->SetTriangles(triangleList);
    mesh->RecalculateNormals();
    if (meshfilter) meshfilter->SetSharedMesh(std::move(mesh));
}

void GroundSurface::LateUpdate() {
    MeshPartRenderer* part = Part.Get();
    if (!part) return;
    uint64_t version = part->meshfilter ? part->meshfilter->Version() : 0;
    if (!built || part->WasChanged || version != seenVersion || part->OllNodes.size() != seenCells) Recalculate();
}
