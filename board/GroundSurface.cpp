#include "board/GroundSurface.h"

#include <algorithm>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(GroundSurface) {
    type.Field("Part", &GroundSurface::Part);
    type.Field("Parts", &GroundSurface::Parts);
    type.Field("meshfilter", &GroundSurface::meshfilter);
    type.Command("Recalculate", &GroundSurface::Recalculate);
}

namespace {

// Corner indices of a cell's ground piece (corners 0..3 as the node numbers
// them), wound like the board's tops (facing -z); count 0 when it has none.
struct Piece {
    const int* tri = nullptr;
    int count = 0;
};

Piece pieceOf(const MeshCreator& cell) {
    static const int full[] = {0, 2, 1, 2, 3, 1};
    if (!cell.node || cell.Drowed) return {};
    const Node& n = *cell.node;
    if (!cell.NeighbornMode) return {full, 6};
    // What the part shows decides what is left of the ground: the same case order as the node.
    static const int besideNDL[] = {0, 3, 1}, besideNLU[] = {2, 3, 1}, besideNDR[] = {0, 2, 1}, besideNUR[] = {0, 2, 3};
    if (n.WasDrowed) return {};  // a full floor between opposite dug sides
    if (n.NL && n.ND) return {besideNDL, 3};
    if (n.NL && n.NU) return {besideNLU, 3};
    if (n.NR && n.ND) return {besideNDR, 3};
    if (n.NR && n.NU) return {besideNUR, 3};
    return {full, 6};  // a single wall: the whole square is still ground
}

enum : uint8_t { Outside = 0, Whole = 1, Half = 2, NoGround = 3 };

}  // namespace

void GroundSurface::AddCellGround(const MeshCreator& cell, std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    Piece piece = pieceOf(cell);
    if (piece.count == 0) return;
    // Whole-number corners: the walls' ground-level rim (their feet) stands on them.
    const float z = float(Node::Down);
    const float x = float(cell.node->Position.x), y = float(cell.node->Position.y);
    int base = int(vertices.size());
    vertices.push_back({x, y, z});
    vertices.push_back({x + 1, y, z});
    vertices.push_back({x, y + 1, z});
    vertices.push_back({x + 1, y + 1, z});
    for (int i = 0; i < piece.count; ++i) triangles.push_back(base + piece.tri[i]);
}

std::vector<MeshPartRenderer*> GroundSurface::sources() const {
    std::vector<MeshPartRenderer*> out;
    auto add = [&](MeshPartRenderer* p) {
        if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    add(Part.Get());
    for (const Ref<MeshPartRenderer>& p : Parts) add(p.Get());
    return out;
}

bool GroundSurface::classify(const MeshPartRenderer& part) {
    bool changed = false;
    for (const Ref<MeshCreator>& ref : part.OllNodes) {
        const MeshCreator* cell = ref.Get();
        if (!cell || !cell->node) continue;
        GridPoint p = cell->pos;
        if (p.x < minX || p.y < minY || p.x >= minX + w || p.y >= minY + h) continue;
        size_t i = size_t(p.x - minX) * size_t(h) + size_t(p.y - minY);
        int count = pieceOf(*cell).count;
        uint8_t k = count == 6 ? Whole : count == 3 ? Half : NoGround;
        changed = changed || kind[i] != k || cellOf[i] != cell;
        kind[i] = k;
        cellOf[i] = cell;
    }
    return changed;
}

bool GroundSurface::build(const std::vector<MeshPartRenderer*>& parts, const std::vector<bool>& changed, bool full) {
    const TestCreateMultipleNodeRenderer* board = nullptr;
    for (size_t i = 0; i < parts.size() && !board; ++i)
        for (const Ref<MeshCreator>& ref : parts[i]->OllNodes)
            if (const MeshCreator* cell = ref.Get()) {
                board = cell->NodeCreatorBase.Get();
                break;
            }
    if (full) {
        int maxX = -1, maxY = -1;
        bool any = false;
        for (MeshPartRenderer* part : parts)
            for (const Ref<MeshCreator>& ref : part->OllNodes) {
                const MeshCreator* cell = ref.Get();
                if (!cell || !cell->node) continue;
                GridPoint p = cell->pos;
                if (!any) {
                    minX = maxX = p.x;
                    minY = maxY = p.y;
                    any = true;
                }
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        w = any ? maxX - minX + 1 : 0;
        h = any ? maxY - minY + 1 : 0;
        kind.assign(size_t(w) * size_t(h), Outside);
        cellOf.assign(kind.size(), nullptr);
    }
    // Only the parts whose cells changed are read again: the rest of the grid
    // still holds what their cells show. Most changes of a part (a floor smoothed,
    // a wall rebuilt) leave every cell's ground piece as it was: nothing to do.
    bool different = full;
    for (size_t i = 0; i < parts.size(); ++i)
        if (full || changed[i]) different = classify(*parts[i]) || different;
    if (!different) return false;
    verticesList.clear();
    triangleList.clear();
    if (w == 0 || h == 0) return true;
    taken.assign(kind.size(), 0);
    auto at = [this](int x, int y) { return size_t(x) * size_t(h) + size_t(y); };

    // Whole squares joined greedily: up the board first, then as wide as the run allows.
    rects.clear();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            if (kind[at(x, y)] != Whole || taken[at(x, y)]) continue;
            int y1 = y + 1;
            while (y1 < h && kind[at(x, y1)] == Whole && !taken[at(x, y1)]) ++y1;
            int x1 = x + 1;
            for (; x1 < w; ++x1) {
                bool all = true;
                for (int yy = y; yy < y1 && all; ++yy) all = kind[at(x1, yy)] == Whole && !taken[at(x1, yy)];
                if (!all) break;
            }
            for (int xx = x; xx < x1; ++xx)
                for (int yy = y; yy < y1; ++yy) taken[at(xx, yy)] = 1;
            rects.push_back({x, y, x1, y1});
        }

    // A rectangle reaches a hair past each side that has board cells beyond it:
    // over the next piece of ground, or over the top of a wall's rim. Where its
    // edge meets the corners of smaller pieces (T-junctions), the rasteriser's
    // rounding would leave pixels between them; the overlap covers them. It is
    // far below a pixel, and coplanar ground shades alike, so it does not show.
    const float z = float(Node::Down);
    auto beyond = [&](int x, int y) { return board && board->GetNode({minX + x, minY + y}) != nullptr; };
    for (const Rect& r : rects) {
        float x0 = float(minX + r.x0) - (beyond(r.x0 - 1, r.y0) ? Overlap : 0);
        float x1 = float(minX + r.x1) + (beyond(r.x1, r.y0) ? Overlap : 0);
        float y0 = float(minY + r.y0) - (beyond(r.x0, r.y0 - 1) ? Overlap : 0);
        float y1 = float(minY + r.y1) + (beyond(r.x0, r.y1) ? Overlap : 0);
        int base = int(verticesList.size());
        verticesList.push_back({x0, y0, z});
        verticesList.push_back({x1, y0, z});
        verticesList.push_back({x0, y1, z});
        verticesList.push_back({x1, y1, z});
        // Wound like the board's tops (facing -z), as a cell's square is.
        for (int i : {0, 2, 1, 2, 3, 1}) triangleList.push_back(base + i);
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (kind[at(x, y)] == Half) AddCellGround(*cellOf[at(x, y)], verticesList, triangleList);
    return true;
}

void GroundSurface::Recalculate() { rebuild(true); }

void GroundSurface::rebuild(bool everything) {
    std::vector<MeshPartRenderer*> parts = sources();
    bool full = everything || !built || parts.size() != seenVersions.size();
    std::vector<bool> changed(parts.size(), true);
    for (size_t i = 0; i < parts.size() && !full; ++i) {
        uint64_t version = parts[i]->meshfilter ? parts[i]->meshfilter->Version() : 0;
        full = parts[i]->OllNodes.size() != seenCells[i];
        changed[i] = parts[i]->WasChanged || version != seenVersions[i];
    }
    bool rebuilt = build(parts, changed, full);
    seenVersions.clear();
    seenCells.clear();
    for (MeshPartRenderer* part : parts) {
        seenVersions.push_back(part->meshfilter ? part->meshfilter->Version() : 0);
        seenCells.push_back(part->OllNodes.size());
    }
    built = true;
    if (!rebuilt && meshfilter && meshfilter->SharedMesh()) return;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(verticesList);
    mesh->SetTriangles(triangleList);
    mesh->RecalculateNormals();
    if (meshfilter) meshfilter->SetSharedMesh(std::move(mesh));
}

void GroundSurface::LateUpdate() {
    std::vector<MeshPartRenderer*> parts = sources();
    if (parts.empty()) return;
    bool stale = !built || parts.size() != seenVersions.size();
    for (size_t i = 0; i < parts.size() && !stale; ++i) {
        uint64_t version = parts[i]->meshfilter ? parts[i]->meshfilter->Version() : 0;
        stale = parts[i]->WasChanged || version != seenVersions[i] || parts[i]->OllNodes.size() != seenCells[i];
    }
    if (stale) rebuild(false);
}
