#pragma once
/// @file Results of the renderer's edges (display, context, shader, file): a
/// value or an error message, never an exception.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace engine {

/// What went wrong, in words a player or a log reader understands ("no display: ...").
struct GpuError {
    std::string Message;
};

/// A value of T or a GpuError. Reading the value of a failed result is a programmer error.
template <class T>
class GpuResult {
public:
    GpuResult(T value) : val(std::move(value)) {}
    GpuResult(GpuError error) : err(std::move(error.Message)) {}

    bool Ok() const { return val.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() {
        assert(val);
        return *val;
    }
    const T& Value() const {
        assert(val);
        return *val;
    }
    T& operator*() { return Value(); }
    T* operator->() { return &Value(); }
    const std::string& Error() const { return err; }

private:
    std::optional<T> val;
    std::string err;
};

/// Success or an error message.
template <>
class GpuResult<void> {
public:
    GpuResult() = default;
    GpuResult(GpuError error) : err(std::move(error.Message)), failed(true) {}
    bool Ok() const { return !failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return err; }

private:
    std::string err;
    bool failed = false;
};

}  // namespace engine
