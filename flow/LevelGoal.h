#pragma once
// What the HUD needs to know of a level: what waits at its end, for the
// progress bar's end marker (the boss, or without one a finish flag), and where
// the player's crowd starts, for the start prompt. Authored on the level's
// finish object, with the level's par for the stars.

#include <vector>

#include "engine/core/Component.h"

class LevelGoal : public engine::Component {
    BURROW_COMPONENT(LevelGoal)

public:
    bool Boss = false;
    engine::Ref<engine::GameObject> Player;         // the player's crowd's first character
    // The grader's par for the stars (its best play): survivors and cells dug; -1 for none.
    // Written by `burrow levels grade --write-par`.
    int ParSurvivors = -1;
    int ParCells = -1;
    /// The start prompt's stroke: board cells (x, y; z unused) in drawing
    /// order, the level's own first good trench; empty for the prompt's
    /// authored swipe. Cell (x, y) is centred on world (x, 0, y), as every
    /// level's board is placed.
    std::vector<engine::Vec3> HintStroke;
    static inline engine::Ref<LevelGoal> Instance;  // set when it wakes

protected:
    void Awake() override { Instance = this; }
};

// Shows the boss's head or the flag at the end of the progress bar, as the
// level's goal says (the flag when the level names none).
class ProgressGoal : public engine::Component {
    BURROW_COMPONENT(ProgressGoal)

public:
    engine::Ref<engine::GameObject> BossIcon;
    engine::Ref<engine::GameObject> FlagIcon;

protected:
    void Start() override { show(); }
    void LateUpdate() override { show(); }

private:
    void show();
};
