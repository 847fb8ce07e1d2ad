/*
 * Turns window and system events into at most one pause and one matching resume. Handle sorts the
 * events, while pause and resume share the paused flag, so repeated or overlapping events change
 * the time scale only once. savedTimeScale carries the old scale from one to the other.
 */
#include "app/AppLifecycle.h"

#include "engine/core/Time.h"

namespace burrow {

using engine::AppEvent;

void AppLifecycle::Handle(AppEvent event) {
    switch (event) {
        case AppEvent::FocusLost: pause(); break;
        case AppEvent::Minimized:
        case AppEvent::Hidden:
        case AppEvent::WillEnterBackground:
            outOfSight = true;
            pause();
            break;
        case AppEvent::FocusGained: resume(); break;
        case AppEvent::Restored:
        case AppEvent::Shown:
        case AppEvent::DidEnterForeground:
            outOfSight = false;
            resume();
            break;
        case AppEvent::LowMemory:
            if (hooks.Commit) hooks.Commit();
            break;
        case AppEvent::Quit:
            quit = true;
            if (hooks.StopRumble) hooks.StopRumble();
            if (hooks.Commit) hooks.Commit();
            break;
        case AppEvent::Resized: break;
    }
}

void AppLifecycle::pause() {
    if (paused) return;  // focus loss and minimising come together: one pause
    paused = true;
    // Read before it is zeroed and only on the first pause: a game running at 0.5 comes back at
    // 0.5, while a second save would store 0.
    savedTimeScale = engine::Time::TimeScale();
    engine::Time::SetTimeScale(0);
    if (hooks.PauseSound) hooks.PauseSound(true);
    if (hooks.StopRumble) hooks.StopRumble();
    if (hooks.Commit) hooks.Commit();
}

void AppLifecycle::resume() {
    if (!paused) return;
    paused = false;
    engine::Time::SetTimeScale(savedTimeScale);
    if (hooks.PauseSound) hooks.PauseSound(false);
    if (hooks.Resumed) hooks.Resumed();
}

}  // namespace burrow
