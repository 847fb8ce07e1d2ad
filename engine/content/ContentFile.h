#pragma once
/// @file Reading a content file whole, with a size limit checked before reading.

#include <cstddef>
#include <string>

#include "engine/core/Result.h"

namespace engine {

/// Reads a whole file of at most maxBytes; errors name the path.
Result<std::string> ReadContentFile(const std::string& path, size_t maxBytes);

}  // namespace engine
