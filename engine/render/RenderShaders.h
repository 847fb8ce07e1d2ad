#pragma once
// GLSL ES 3.00 sources of the renderer's programs and a small compile helper.

#include <string>

#include "engine/render/GpuError.h"

namespace engine::shaders {

/// Without its version line: the caller puts "#version 300 es" and "#define PATTERN n" in front
/// (0 for the plain colour).
extern const char* const LitVertex;
extern const char* const LitFragment;
extern const char* const LineVertex;
extern const char* const LineFragment;
extern const char* const BillboardVertex;
extern const char* const BillboardFragment;
extern const char* const UiVertex;
extern const char* const UiFragment;
extern const char* const UiTextFragment;

/// Compiles and links a program; the error carries the program's name and the driver's log.
Result<unsigned> Build(const char* name, const char* vertex, const char* fragment);

}  // namespace engine::shaders
