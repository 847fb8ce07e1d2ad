#pragma once
/// @file Turns the window system's events (SDL2) into the engine's: pointer
/// state for Input, and the app's lifecycle moments.
///
/// Mouse and touch both act as the finger. Positions are mapped to drawable
/// pixels (a high-DPI window has more pixels than points) with y counted from
/// the bottom edge. SDL's mouse events synthesised from touches are ignored so
/// a touch is not seen twice.

#include <functional>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Window;

namespace engine {

enum class AppEvent { Quit, FocusLost, FocusGained, Minimized, Restored, WillEnterBackground, DidEnterForeground,
                      LowMemory, Resized, Hidden, Shown };

class EventPump {
public:
    /// Starts listening for the window's events; the lifecycle events of a
    /// phone (going to the background) are caught in SDL's event filter, as
    /// they must be handled before the call that reports them returns.
    explicit EventPump(SDL_Window* window);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    /// Called for each lifecycle moment, from Poll or from the event filter.
    std::function<void(AppEvent)> OnAppEvent;
    /// Escape also quits.
    bool EscapeQuits = true;
    /// Sees every raw SDL event first (an SDL_Event*); when it answers true the
    /// event is taken (an editor panel under the pointer, a key typed into a field).
    std::function<bool(const void* sdlEvent)> RawEvent;

    /// Reads every waiting event, feeds Input and reports lifecycle moments.
    void Poll();
    /// Sleeps until the window system has an event (left for Poll) or
    /// timeoutMs milliseconds have passed.
    static void Wait(int timeoutMs);

    /// The part of the drawable the game is shown in (drawable pixels from the
    /// bottom-left corner; empty: all of it). The game's screen is then that
    /// rectangle: pointer positions count from its corner, its size is the
    /// screen size.
    struct Viewport {
        int X = 0, Y = 0, Width = 0, Height = 0;
        bool Empty() const { return Width <= 0 || Height <= 0; }
    };
    void SetViewport(Viewport v) { viewport = v; }

private:
    static int filter(void* self, void* event);
    Vec2 toPixels(float x, float y, bool normalised) const;

    SDL_Window* window;
    bool fingerDown = false;
    long long fingerId = -1;
    bool mouseDown = false;
    // A press and its release inside one poll (a quick click or tap) are
    // shown as held for one frame and let go at the next poll; otherwise
    // the game would never see the press.
    bool pressedThisPoll = false;
    bool releaseMouseNext = false;
    bool releaseFingerNext = false;
    Vec2 last{};
    Viewport viewport;
};

}  // namespace engine
