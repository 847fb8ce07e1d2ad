#pragma once
// The top of the undug ground, for the renderer: flat at ground level (z = Down
// in the board's mesh space, where the wall feet are) over every undug cell, and
// the undug half of a cell that shows a half square and a diagonal wall. Dug
// floors and walls stay in the parts' own meshes.
//
// Whole undug squares are joined into rectangles: the ground is most of the
// board on screen and a software rasteriser pays per triangle, so thousands of
// cell squares cost far more than a few dozen large pieces. Each rectangle
// reaches Overlap past its sides into the board cells beyond, so the ground
// does not crack where its long edges meet the corners of smaller pieces.
//
// One object may cover several parts (Part and Parts): one mesh, one draw.
//
// Not for the navigation surface: undug ground must not be walkable, so keep
// this object out of the surface's sources.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/MeshFilter.h"

class MeshPartRenderer;
class MeshCreator;

class GroundSurface : public engine::Component {
    BURROW_COMPONENT(GroundSurface)
public:
    engine::Ref<MeshPartRenderer> Part;
    // More parts whose ground this object shows with Part's.
    std::vector<engine::Ref<MeshPartRenderer>> Parts;
    engine::Ref<engine::MeshFilter> meshfilter;
    // How far (in cells) a joined rectangle reaches past a side with board cells beyond.
    static constexpr float Overlap = 0.01f;

    GroundSurface() = default;
    GroundSurface(const GroundSurface& o) : Component(o), Part(o.Part), Parts(o.Parts), meshfilter(o.meshfilter) {}

    // Builds and installs the ground mesh now.
    void Recalculate();
    // Appends the ground piece of one cell, triangles shifted to follow the vertices already there.
    static void AddCellGround(const MeshCreator& cell, std::vector<engine::Vec3>& vertices,
                              std::vector<int>& triangles);

protected:
    // After a frame in which a part's cells changed (whichever of the two late steps runs first).
    void LateUpdate() override;

private:
    struct Rect {
        int x0, y0, x1, y1;  // lattice corners, x0 < x1, y0 < y1
    };
    std::vector<MeshPartRenderer*> sources() const;
    // everything: every part's cells are read again, not only the changed ones.
    void rebuild(bool everything);
    // False when no cell's piece changed and the mesh stands as it is.
    bool build(const std::vector<MeshPartRenderer*>& parts, const std::vector<bool>& changed, bool full);
    // Reads the part's cells into the grid; true when one of them shows something else now.
    bool classify(const MeshPartRenderer& part);

    std::vector<engine::Vec3> verticesList;
    std::vector<int> triangleList;
    bool built = false;
    std::vector<uint64_t> seenVersions;
    std::vector<size_t> seenCells;
    // What each cell of the parts shows (kept between rebuilds: a rebuild reads
    // only the changed parts' cells), over the cells' bounding grid.
    int minX = 0, minY = 0, w = 0, h = 0;
    std::vector<uint8_t> kind;
    std::vector<const MeshCreator*> cellOf;
    // Working lists of a rebuild, kept so that digging does not allocate.
    std::vector<uint8_t> taken;
    std::vector<Rect> rects;
};
