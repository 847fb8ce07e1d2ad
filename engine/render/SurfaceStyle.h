#pragma once
/// @file The look of a surface beyond its colour: a procedural pattern drawn
/// in the shader from world positions, so that no texture is needed.

#include "engine/core/Component.h"

namespace engine {

/// Patterns of SurfaceStyle and Material::Pattern.
enum class SurfacePattern : int {
    Plain,   ///< the colour as it is
    Sand,    ///< dug ground's top: mottled, with a fine grain
    Grass,   ///< meadow: patches of two greens and blades
    Trench,  ///< channel walls in layers, darker under the rim, and a gritty floor
    Rock,    ///< stone: blotches, pale on top, dark in the cracks
};

/// Gives the mesh renderer (or shape renderer) on the same object a pattern.
class SurfaceStyle : public Component {
    BURROW_COMPONENT(SurfaceStyle)
public:
    SurfacePattern Pattern = SurfacePattern::Plain;
};

}  // namespace engine
