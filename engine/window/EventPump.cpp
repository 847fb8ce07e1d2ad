/*
 * Collects SDL events into one pointer state and a stream of lifecycle callbacks. Poll drains the
 * queue, folds mouse and finger into a held flag and a last position, and hands these and the
 * screen size to Input once at the end. The phone lifecycle events take another path: an event
 * watch reports them through OnAppEvent as SDL raises them, without waiting for Poll.
 */
#include "engine/window/EventPump.h"

#include <SDL.h>

#include "engine/input/Input.h"

namespace engine {

EventPump::EventPump(SDL_Window* w) : window(w) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches come as finger events only
    // The watch keeps this raw pointer, so the pump must stay at its address until the destructor
    // removes the watch.
    SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&EventPump::filter), this);
}

// SDL finds the watch by both callback and user data, so this pair must match the one given in the
// constructor.
EventPump::~EventPump() { SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&EventPump::filter), this); }

int EventPump::filter(void* self, void* raw) {
    auto* pump = static_cast<EventPump*>(self);
    auto* e = static_cast<SDL_Event*>(raw);
    // SDL ignores the result of an event watch; the event stays queued for Poll whatever is
    // returned here.
    if (!pump->OnAppEvent) return 1;
    switch (e->type) {
        case SDL_APP_WILLENTERBACKGROUND: pump->OnAppEvent(AppEvent::WillEnterBackground); break;
        case SDL_APP_DIDENTERFOREGROUND: pump->OnAppEvent(AppEvent::DidEnterForeground); break;
        case SDL_APP_LOWMEMORY: pump->OnAppEvent(AppEvent::LowMemory); break;
        case SDL_APP_TERMINATING: pump->OnAppEvent(AppEvent::Quit); break;
        default: break;
    }
    return 1;
}

// Mouse positions come in window points, finger positions as 0..1 of the window; both end in
// drawable pixels. In a 400 x 800 window with an 800 x 1600 drawable, the mouse at (100, 200) and
// a finger at (0.25, 0.25) both give (200, 1200).
Vec2 EventPump::toPixels(float x, float y, bool normalised) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    float px = normalised ? x * float(dw) : x * float(dw) / float(std::max(ww, 1));
    // The lower bound of 1 avoids a division by zero when the window reports no size.
    float py = normalised ? y * float(dh) : y * float(dh) / float(std::max(wh, 1));
    Vec2 p{px, float(dh) - py};
    // Moves the origin to the viewport's corner, so a pointer to the left of it or below it gets
    // negative coordinates.
    if (!viewport.Empty()) p = p - Vec2{float(viewport.X), float(viewport.Y)};
    return p;
}

void EventPump::Wait(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs); }

void EventPump::Poll() {
    SDL_Event e;
    auto report = [&](AppEvent a) {
        if (OnAppEvent) OnAppEvent(a);
    };
    // Releases put off by the last poll take effect before new events are read. A click that falls
    // inside one poll is thus held in that poll's SetPointer and let go in the next, unless a new
    // press arrives.
    if (releaseMouseNext) mouseDown = false;
    if (releaseFingerNext) fingerDown = false;
    releaseMouseNext = releaseFingerNext = pressedThisPoll = false;
    while (SDL_PollEvent(&e)) {
        // An event taken here changes neither the pointer nor the lifecycle. The event watch does
        // not ask RawEvent.
        if (RawEvent && RawEvent(&e)) continue;
        switch (e.type) {
            case SDL_QUIT: report(AppEvent::Quit); break;
            case SDL_KEYDOWN:
                if (EscapeQuits && e.key.keysym.sym == SDLK_ESCAPE) report(AppEvent::Quit);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST: report(AppEvent::FocusLost); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: report(AppEvent::FocusGained); break;
                    case SDL_WINDOWEVENT_MINIMIZED: report(AppEvent::Minimized); break;
                    case SDL_WINDOWEVENT_RESTORED: report(AppEvent::Restored); break;
                    case SDL_WINDOWEVENT_HIDDEN: report(AppEvent::Hidden); break;
                    case SDL_WINDOWEVENT_SHOWN: report(AppEvent::Shown); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: report(AppEvent::Resized); break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                last = toPixels(float(e.button.x), float(e.button.y), false);
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    mouseDown = true;
                    pressedThisPoll = true;
                    // Press, release and press again in one poll ends held, so the release put off
                    // by the first click must be dropped.
                    releaseMouseNext = false;
                } else if (pressedThisPoll) {
                    releaseMouseNext = true;
                } else {
                    mouseDown = false;
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                last = toPixels(float(e.motion.x), float(e.motion.y), false);
                break;
            case SDL_FINGERDOWN:
                if (!fingerDown) {  // the first finger is the pointer
                    fingerDown = true;
                    pressedThisPoll = true;
                    releaseFingerNext = false;
                    fingerId = e.tfinger.fingerId;
                    last = toPixels(e.tfinger.x, e.tfinger.y, true);
                }
                break;
            case SDL_FINGERMOTION:
                // Other fingers are ignored while the first is down, and one already resting on
                // the screen does not take over when the first lifts.
                if (fingerDown && e.tfinger.fingerId == fingerId) last = toPixels(e.tfinger.x, e.tfinger.y, true);
                break;
            case SDL_FINGERUP:
                if (fingerDown && e.tfinger.fingerId == fingerId) {
                    last = toPixels(e.tfinger.x, e.tfinger.y, true);
                    if (pressedThisPoll) releaseFingerNext = true;
                    else fingerDown = false;
                }
                break;
            default: break;
        }
    }
    // Input gets only the state after the last event, so several moves in one poll become one
    // position. Mouse and finger share that position, and it stays where it was after a release.
    Input::SetPointer(mouseDown || fingerDown, last);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // Set after the loop, so a Resized handler runs before this poll passes on the new size. A
    // drawable without area leaves Input's size as it was.
    if (!viewport.Empty()) Input::SetScreenSize(viewport.Width, viewport.Height);
    else if (dw > 0 && dh > 0) Input::SetScreenSize(dw, dh);
}

}  // namespace engine
