#pragma once
// What the app reads from and writes to the running game, for headless runs.
#include <memory>
#include <string>

namespace engine {
class Scene;
}

namespace burrow {

/// Stores the zero-based level index before the first scene loads.
void SetStoredLevel(int level);
/// Remembers the stored level of the level now starting.
void NoteLevelStarted();
/// "won", "lost" or "running".
std::string ProbeOutcome();
int ProbeStoredLevel();
int ProbeCoins();
/// The stars of the level's win (0 when not won) and the coins its win screen paid.
void ProbeStars(int& stars, int& coinsWon);
/// Dug and blocked cells of the current board (0, 0 without a board).
void ProbeBoard(int& dug, int& blocked);

/// A bot that digs with the pointer, as a person would.
class Autoplay {
public:
    virtual ~Autoplay() = default;
    /// Sets the pointer for the coming frame.
    virtual void Step(engine::Scene& scene) = 0;
};
std::unique_ptr<Autoplay> MakeAutoplay();

}  // namespace burrow
