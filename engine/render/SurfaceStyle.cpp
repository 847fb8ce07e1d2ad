/*
 * Registers the surface pattern component with its single setting, an enum whose five text values
 * map to the shader patterns.
 */
#include "engine/render/SurfaceStyle.h"

BURROW_REGISTER_AS(engine::SurfaceStyle, "SurfaceStyle") {
    type.Enum("Pattern", &engine::SurfaceStyle::Pattern,
              {{"Plain", engine::SurfacePattern::Plain},
               {"Sand", engine::SurfacePattern::Sand},
               {"Grass", engine::SurfacePattern::Grass},
               {"Trench", engine::SurfacePattern::Trench},
               {"Rock", engine::SurfacePattern::Rock}});
}
