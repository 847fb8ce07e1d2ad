#pragma once
// The level controller: waits for the first tap to leave the start screen,
// passes the board's loaded notice on with the level-start report, and takes
// exactly one outcome per level.

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

class GameManager : public engine::Component {
    BURROW_COMPONENT(GameManager)

public:
    static inline engine::Ref<GameManager> Instance;

private:
    bool wasSeted = false;  // the outcome latch
    bool won = false;       // which outcome the latch took
    bool loaded = false;    // the board told that the level is loaded
    bool started = false;   // play began: the first tap, or PlayGame by hand
    std::string loseReason;

public:
    engine::CalbackIe GameWasLoaded;
    bool GamIsPlaing = true;

    void GameIsLoaded();
    /// A win by command: its figures are not known, so it earns the win's star only.
    void Win();
    /// A win with the base crowd's survivors and the sand cells the player's brush dug.
    void Win(int survivors, int cellsDug);
    void Lose();
    /// Loses with a reason the lose screen shows ("Lost at a gate").
    void Lose(std::string reason);
    /// Why the level was lost, when a rule said so; empty otherwise.
    const std::string& LoseReason() const { return loseReason; }
    void PlayGame();
    bool isStart() const;
    /// Whether this level was won (not lost, not still running).
    bool HasWon() const { return won; }
    /// Whether the level is loaded and still shows its start screen: the
    /// editor holds the game's clock then, so that painting never plays it.
    bool WaitsForStart() const { return loaded && !started; }

    void SendLevelStartedEvent();
    void SendLevelCompleteEvent();
    void SendLevelFiledEvent();

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine waitForTap();
    void recordStars(int survivors, int cellsDug);
};
