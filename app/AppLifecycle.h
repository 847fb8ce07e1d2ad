#pragma once
// What the app does when it loses or regains the player: pause game time,
// hold the sound, stop rumble, commit the player's data; resume where it was.
// A window out of sight (minimised, hidden, in the background) is paused too,
// and the loop makes no frames until it is back.
#include <functional>

#include "engine/window/EventPump.h"

namespace burrow {

class AppLifecycle {
public:
    struct Hooks {
        std::function<void()> StopRumble;
        std::function<void()> Commit;  // preferences and analytics outbox
        std::function<void(bool)> PauseSound;
        std::function<void()> Resumed;  // the player is back (after the sound is)
    };
    explicit AppLifecycle(Hooks hooks) : hooks(std::move(hooks)) {}

    void Handle(engine::AppEvent event);
    bool Paused() const { return paused; }
    bool OutOfSight() const { return outOfSight; }
    bool QuitRequested() const { return quit; }

private:
    void pause();
    void resume();

    Hooks hooks;
    bool paused = false;
    bool outOfSight = false;
    bool quit = false;
    float savedTimeScale = 1;
};

}  // namespace burrow
