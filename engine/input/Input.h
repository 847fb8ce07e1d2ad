#pragma once
/// @file Pointer input: the primary button or finger, its position in pixels
/// (y counted from the bottom edge) and the screen size. The window (SDL) or
/// a script feeds it; the scene reads the state latched at the frame's start.

#include <algorithm>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Input {
public:
    /// Held down at this moment (not only pressed in this frame).
    static bool PointerHeld() { return held; }
    /// Went down / up since the previous frame.
    static bool PointerDown() { return held && !wasHeld; }
    static bool PointerUp() { return !held && wasHeld; }
    /// Pixels, origin at the bottom-left corner.
    static Vec2 PointerPosition() { return position; }
    static int ScreenWidth() { return width; }
    static int ScreenHeight() { return height; }

    /// Feeds the pointer; takes effect at the next Latch.
    static void SetPointer(bool isHeld, Vec2 pos) {
        pendingHeld = isHeld;
        pendingPosition = pos;
    }
    static void SetScreenSize(int w, int h) {
        width = w;
        height = h;
    }
    /// Called once at the start of every frame.
    static void Latch() {
        wasHeld = held;
        held = pendingHeld;
        position = pendingPosition;
    }
    static void Reset() {
        held = wasHeld = pendingHeld = false;
        position = pendingPosition = {};
        owners.clear();
    }

    /// A UI screen that takes the pointer for itself (a full-screen panel such
    /// as the shop) claims it while it is open; game code that reads the pointer
    /// for play (the tap that starts a level, the dig brush) checks
    /// PointerOwnedByUi() and leaves the pointer alone meanwhile. The canvas
    /// still drives the widgets. Claims are kept per owner: a second claim by the
    /// same owner counts once, and the owner must release what it claimed (also
    /// when it is destroyed). Takes effect at once, not at the next Latch.
    static void ClaimPointer(const void* owner) {
        if (owner && std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    }
    static void ReleasePointer(const void* owner) { std::erase(owners, owner); }
    static bool PointerOwnedByUi() { return !owners.empty(); }

private:
    static inline bool held = false, wasHeld = false, pendingHeld = false;
    static inline Vec2 position{}, pendingPosition{};
    static inline int width = 720, height = 1280;
    static inline std::vector<const void*> owners;
};

}  // namespace engine
