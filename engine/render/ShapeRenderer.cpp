/*
 * Registers the shape component for lookup by name: its kind becomes an enum with seven text
 * values, next to its colour and two-sidedness and the Enabled flag, which the class itself does
 * not declare.
 */
#include "engine/render/ShapeRenderer.h"

BURROW_REGISTER_AS(engine::ShapeRenderer, "ShapeRenderer") {
    type.Enum("Kind", &engine::ShapeRenderer::Kind,
              {{"Cube", engine::Shape::Cube},
               {"Sphere", engine::Shape::Sphere},
               {"Cylinder", engine::Shape::Cylinder},
               {"Capsule", engine::Shape::Capsule},
               {"Plane", engine::Shape::Plane},
               {"Cone", engine::Shape::Cone},
               {"Rock", engine::Shape::Rock}});
    type.Field("Color", &engine::ShapeRenderer::Color);
    type.Field("TwoSided", &engine::ShapeRenderer::TwoSided);
    type.Field("Enabled", &engine::ShapeRenderer::Enabled);
}
