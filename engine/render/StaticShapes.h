#pragma once
/// @file Scenery that never moves, joined into a few meshes.

#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshData.h"

namespace engine {

/// The shape renderers below this object (a meadow's trees, bushes, stones and
/// flowers) are joined into one mesh per kind of surface, built when they first
/// show or change and drawn in a call or two, instead of one placement per shape
/// each frame. Shapes that are see-through keep their own draws.
class StaticShapes : public Component {
    BURROW_COMPONENT(StaticShapes)
public:
    /// The scenery is only ever seen from above: faces turned straight down
    /// (bottoms on the ground, under tree crowns) are left out.
    bool SeenFromAbove = true;

    /// One shape to join: its kind, its placement and its colour.
    struct Placed {
        Shape Kind = Shape::Cube;
        Mat4 World;
        Color Tint = Color::White();
    };
    /// The shapes in world space as one mesh with a colour per vertex. Round
    /// shapes take facets for their size: the joined scenery is seen from afar.
    static MeshData Join(std::span<const Placed> shapes, bool seenFromAbove);
};

}  // namespace engine
