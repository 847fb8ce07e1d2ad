#pragma once
/// @file Work made away from the frame (a level built ahead while a panel
/// shows) on a thread of its own that gives way to the game's thread: on a
/// phone with few cores the frame never waits for one.

#include <future>
#include <type_traits>
#include <utility>

namespace engine {

/// Lowers the calling thread's scheduling priority below the game thread's.
/// Best effort: where it cannot be lowered the thread runs as it was.
void GiveWayToFrames();

/// Runs work on a new background thread; its result through the future.
/// The future's destructor waits for the work, as std::async's does.
template <class F>
std::future<std::invoke_result_t<F>> RunInBackground(F work) {
    return std::async(std::launch::async, [work = std::move(work)]() mutable {
        GiveWayToFrames();
        return work();
    });
}

}  // namespace engine
