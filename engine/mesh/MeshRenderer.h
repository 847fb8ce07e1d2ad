#pragma once
/// @file Draws the mesh of its object's MeshFilter with a plain material.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A mesh renderer: the renderer draws the MeshFilter's mesh of the same
/// object, placed by the object's transform, while this component is
/// enabled (Component::Enabled) and its object active.
class MeshRenderer : public Component {
    BURROW_COMPONENT(MeshRenderer)
public:
    /// Material colour.
    ::engine::Color Color{1, 1, 1, 1};
    /// Draw back faces too (for meshes seen from both sides or mirrored by
    /// their placement).
    bool TwoSided = false;
    /// Draw only the back faces: a mesh always seen from behind its winding
    /// (the board under its mirrored placement). Cheaper than TwoSided, which
    /// also rasterises the faces turned away.
    bool BackFaces = false;
};

}  // namespace engine
