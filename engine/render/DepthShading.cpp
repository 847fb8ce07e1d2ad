/*
 * Registers the component's fields by name, giving Range a lower bound above zero.
 */
#include "engine/render/DepthShading.h"

BURROW_REGISTER_AS(engine::DepthShading, "DepthShading") {
    type.Field("Amount", &engine::DepthShading::Amount, {0, 1});
    type.Field("Top", &engine::DepthShading::Top);
    type.Field("Range", &engine::DepthShading::Range, {1e-4, 1e4});
}
