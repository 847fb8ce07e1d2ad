#pragma once
/// @file Work made away from the frame (a level built ahead while a panel
/// shows) runs on a thread of its own that gives way to the game's thread: on
/// a phone with few cores the frame gets its core first.

namespace engine {

/// Lets the calling thread run only on a core no other thread wants (Linux's
/// idle scheduling class). Best effort: where it cannot, the thread runs as
/// it was.
void GiveWayToFrames();

}  // namespace engine
