#pragma once
// The text form the log uses for a vector: "(x, y, z)" with two decimals.

#include <string>

#include "engine/core/Math.h"

std::string VectorText(engine::Vec3 v);
