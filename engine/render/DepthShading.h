#pragma once
/// @file Depth shading of a renderer: darker below the ground surface.

#include "engine/core/Component.h"

namespace engine {

/// Shades the mesh renderer (or shape renderer) on the same object darker with
/// depth below Top: dug channel walls and floors read as cut into the ground.
class DepthShading : public Component {
    BURROW_COMPONENT(DepthShading)
public:
    float Amount = 0.4f;  ///< darkening at Top - Range; [Limit: 0 .. 1]
    float Top = 0;        ///< world y of the ground surface
    float Range = 1;      ///< [Limit: > 0]
};

}  // namespace engine
