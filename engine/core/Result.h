#pragma once
/// @file A value or an error message, for the engine's edges (files, store, GPU).
/// Both are [[nodiscard]]: a result dropped unread is a failure nobody hears
/// of. Where ignoring one is right, cast it to void and say why.

#include <optional>
#include <string>
#include <utility>

namespace engine {

template <class T>
class [[nodiscard]] Result {
public:
    Result(T v) : value(std::move(v)) {}
    static Result Fail(std::string message) {
        Result r;
        r.error = std::move(message);
        return r;
    }
    bool Ok() const { return value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Needs Ok: a failed Result holds an empty optional, and dereferencing that is undefined
    // behaviour. The same goes for operator->.
    T& Value() { return *value; }
    const T& Value() const { return *value; }
    T* operator->() { return &*value; }
    const std::string& Error() const { return error; }

private:
    Result() = default;
    std::optional<T> value;
    std::string error;
};

/// Success or an error message.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status Fail(std::string message) {
        Status s;
        s.error = std::move(message);
        s.failed = true;
        return s;
    }
    bool Ok() const { return !failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return error; }

private:
    std::string error;
    // Separate from error, so a failure with an empty message still counts as one.
    bool failed = false;
};

}  // namespace engine
