#pragma once
// Pairs the characters of the base cell and an enemy cell into fights, watches
// the two crowds shrink and settles the result once one side is gone.

#include "engine/core/Component.h"
#include "engine/core/Signal.h"

class CharacterCell;

class FightController : public engine::Component {
    BURROW_COMPONENT(FightController)
public:
    static inline engine::Ref<FightController> Instance;
    float FightTimeMin = 2;
    float FightTimeMax = 3;
    /// For views (the shake): a fight has been settled; true when the player's crowd won.
    static inline engine::Signal<bool> Finished;
    /// For views (the lose panel): a fight begins between the player's crowd
    /// of this many characters and an enemy of that strength (a boss: its Health).
    static inline engine::Signal<int, int> Started;
    /// For views (the facing lines): the two cells whose characters have just
    /// been paired, the player's first; their lists are as the pairing read them.
    static inline engine::Signal<CharacterCell&, CharacterCell&> Paired;

    void Fight(CharacterCell* baseCell, CharacterCell* enemyCell);
    void FightIsFinish(bool baseWin, CharacterCell* WinedCell, CharacterCell* loseCell);
    void Lose(CharacterCell* WinedCell);

protected:
    void Awake() override;

private:
    engine::Routine WaitForFightFinish(engine::Ref<CharacterCell> baseCell, engine::Ref<CharacterCell> enemyCell);
    float drawFightTime() const;
};
