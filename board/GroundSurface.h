#pragma once
// The top of the undug ground of one part, for the renderer: a square at ground
// level (z = Down in the board's mesh space, where the wall feet are) for every
// undug cell, and the undug half of a cell that shows a half square and a
// diagonal wall. Dug floors and walls stay in the part's own mesh.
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
    engine::Ref<engine::MeshFilter> meshfilter;

    GroundSurface() = default;
    GroundSurface(const GroundSurface& o) : Component(o), Part(o.Part), meshfilter(o.meshfilter) {}

    // Builds and installs the ground mesh now.
    void Recalculate();
    // Appends the ground piece of one cell, triangles shifted to follow the vertices already there.
    static void AddCellGround(const MeshCreator& cell, std::vector<engine::Vec3>& vertices,
                              std::vector<int>& triangles);

protected:
    // After a frame in which the part's cells changed (whichever of the two late steps runs first).
    void LateUpdate() override;

private:
    std::vector<engine::Vec3> verticesList;
    std::vector<int> triangleList;
    bool built = false;
    uint64_t seenVersion = 0;
    size_t seenCells = 0;
};
