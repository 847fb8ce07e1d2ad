#pragma once
/// @file Errors at the renderer's edges (display, context, shader, file) as the
/// engine's Result / Status values, never exceptions.

#include <string>

#include "engine/core/Result.h"

namespace engine {

/// What went wrong, in words a player or a log reader understands ("no display: ...").
/// Converts to a failed Result of any type or a failed Status, so that
/// `return GpuError{"..."};` reads the same in every function.
struct GpuError {
    std::string Message;
    template <class T>
    operator Result<T>() const {
        return Result<T>::Fail(Message);
    }
    operator Status() const { return Status::Fail(Message); }
};

}  // namespace engine
