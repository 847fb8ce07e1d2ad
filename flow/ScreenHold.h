#pragma once
// Screens that take over the game while they show (the shop and its tabs, the
// welcome-back and daily panels): while any of them holds, the pointer is the
// widgets' alone (no tap starts the level, the brush digs nothing) and game
// time stands still. The first hold stops the clock and the last release gives
// back the time scale there was before; holds nest in any order.

#include <functional>
#include <vector>

class ScreenHold {
public:
    /// owner takes the pointer and stops the clock; a second Hold by the same
    /// owner counts once. dismiss, when given, is what a player's tap on the
    /// screen's main button would do (the autoplay bot uses it).
    static void Hold(const void* owner, std::function<void()> dismiss = {});
    /// owner gives them back; the clock runs again once nobody holds.
    static void Release(const void* owner);
    static bool Holds(const void* owner);
    static bool Any() { return !holders.empty(); }
    /// Called each frame by a holder: something that started the clock
    /// meanwhile (the app-events service showing the game) is undone, and its
    /// scale is the one the last release gives back.
    static void KeepStill();
    /// The most recent holder's dismiss, if it has one; false when there is none.
    static bool DismissTop();

private:
    struct Holder {
        const void* Owner;
        std::function<void()> Dismiss;
    };
    static inline std::vector<Holder> holders;
    static inline float scaleBefore = 1;
};
