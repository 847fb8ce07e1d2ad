#pragma once
/// @file Timed routines as C++20 coroutines.
///
/// A routine belongs to the component that started it. Its first step runs
/// inside StartRoutine, up to its first wait. Waits:
///  - `co_await NextFrame{}`: resumes in the next frame, after the frame steps;
///  - `co_await WaitSeconds{s}`: game time (stands still at time scale 0),
///    resumes in the first frame, after the frame steps, in which at least s
///    game seconds have passed; never in the frame that started the wait;
///  - `co_await WaitRealSeconds{s}`: the same on real time;
///  - `co_await EndOfFrame{}`: after this frame has been drawn (a wait begun
///    while the end-of-frame routines run resumes at the next frame's end);
///  - `co_await NextPhysicsStep{}`: after the physics steps of the next
///    physics step (none run while the time scale is 0).
/// Routines waiting for frames or seconds and due delayed calls resume in the
/// order their waits began.
///
/// Cancel timing: StopAllRoutines, StopRoutine and destroying the component
/// end a waiting routine at once (its frame is released, locals destroyed). A
/// routine that stops itself or its own component keeps running until its
/// next co_await, which then never returns.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Component;

namespace detail {
struct RoutinePromise;
}

/// A routine that has been created but not yet handed to StartRoutine. Move-only.
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    explicit operator bool() const { return bool(handle); }
    Handle Release() { return std::exchange(handle, {}); }

private:
    Handle handle;
};

/// Identifies a started routine; stays valid (and harmless) after it ends.
struct RoutineId {
    uint32_t Slot = UINT32_MAX;
    uint32_t Generation = 0;
    bool operator==(const RoutineId&) const = default;
};

namespace detail {
struct RoutinePromise {
    uint32_t Slot = UINT32_MAX;
    Routine get_return_object() { return Routine{Routine::Handle::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
};

enum class WaitKind : uint8_t { NextFrame, GameSeconds, RealSeconds, EndOfFrame, PhysicsStep };
/// Queues the suspended routine h in the current scene; false resumes it at once.
void ScheduleWait(Routine::Handle h, WaitKind kind, float seconds);
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::ScheduleWait(h, detail::WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float Seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::ScheduleWait(h, detail::WaitKind::GameSeconds, Seconds); }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float Seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::ScheduleWait(h, detail::WaitKind::RealSeconds, Seconds); }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::ScheduleWait(h, detail::WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};

struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::ScheduleWait(h, detail::WaitKind::PhysicsStep, 0); }
    void await_resume() const noexcept {}
};

}  // namespace engine
