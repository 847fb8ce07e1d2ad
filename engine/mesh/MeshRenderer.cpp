/*
 * Registers the renderer's colour and face flags, plus the inherited Enabled, under their field
 * names.
 */
#include "engine/mesh/MeshRenderer.h"

BURROW_REGISTER_AS(engine::MeshRenderer, "MeshRenderer") {
    type.Field("Color", &engine::MeshRenderer::Color);
    type.Field("TwoSided", &engine::MeshRenderer::TwoSided);
    type.Field("BackFaces", &engine::MeshRenderer::BackFaces);
    type.Field("Enabled", &engine::MeshRenderer::Enabled);
}
