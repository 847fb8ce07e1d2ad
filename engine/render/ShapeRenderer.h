#pragma once
/// @file Draws one of the renderer's built-in low-poly shapes (cube, sphere,
/// cylinder, capsule, plane, cone, rock; unit sized) placed by its object's transform:
/// markers, obstacles, ragdoll limbs.

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"

namespace engine {

class ShapeRenderer : public Component {
    BURROW_COMPONENT(ShapeRenderer)
public:
    Shape Kind = Shape::Cube;
    ::engine::Color Color{1, 1, 1, 1};
    bool TwoSided = false;
};

}  // namespace engine
