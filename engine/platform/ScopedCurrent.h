#pragma once
/// @file Swapping a process-wide service for the length of a scope (tests, the
/// command-line tools).

namespace engine {

/// Installs service as T's current instance and puts the previous one back on
/// destruction. T provides `static T* SetCurrent(T*)` returning the previous one.
template <class T>
class ScopedCurrent {
public:
    explicit ScopedCurrent(T* service) : previous(T::SetCurrent(service)) {}
    ~ScopedCurrent() { T::SetCurrent(previous); }
    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;

private:
    T* previous;
};

}  // namespace engine
