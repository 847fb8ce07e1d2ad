#pragma once
// Drives the player's crowd: once the level has loaded it hands every cell its
// characters and keeps sending the base cell to the nearest free cell that its
// crowd can reach; after each won fight it checks whether any enemy is left.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavSettings.h"

class CharacterCell;

class BaseCellController : public engine::Component {
    BURROW_COMPONENT(BaseCellController)
public:
    engine::Ref<CharacterCell> BaseCell;
    std::vector<engine::Ref<CharacterCell>> AnotherCells;
    // Hides Object::IsAlive(): the routing loop runs while this is true.
    bool IsAlive = true;
    static inline engine::Ref<BaseCellController> Instance;

    void InitGame();
    void InitCells();
    // A new list of the free cells the base crowd can reach, in AnotherCells order.
    std::vector<CharacterCell*> AdmisibleCell();
    // The same into a list the caller keeps, so the per-frame search allocates nothing.
    void AdmisibleCell(std::vector<CharacterCell*>& cells);
    CharacterCell* GetNearestCell(const std::vector<CharacterCell*>& cells, engine::Vec3 curentPos) const;
    void CheckForWin();
    void SetOllCells();
    void StartCeckCell();

    /// The guards' pits a walk to target keeps out of: every standing guard's but the target's own.
    engine::NavZoneMask ZonesAvoidedFor(const CharacterCell* target) const;
    /// Seconds of game time the player's crowd may stand free with nothing to go to
    /// once the dig budget is spent, before the level is lost.
    static inline float OutOfDirtSeconds = 3.0f;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine CheckChells();
    void setUpGuards();
    // The player's Power: this many copies of a follower join the crowd where it stands.
    void addPower(CharacterCell& base);
    // Loses the level once the dig budget is spent and the crowd has stood
    // with nothing to go to for OutOfDirtSeconds.
    void watchDirt(bool stuck);
    float stuckSince = -1;
    std::vector<CharacterCell*> cellsScratch;
    // Reachability of each cell of AnotherCells as last found, and what it was found
    // on: the surface's version, the searching agent and the area it stood in. The
    // same surface gives the same answer, so a waiting crowd searches only after
    // the ground has changed.
    struct Reach {
        bool Known = false, Ok = false;
        uint64_t Version = 0;
        const void* Agent = nullptr;
        int Area = -1;
        engine::NavZoneMask Avoid = 0;
        engine::Vec3 Point;
    };
    std::vector<Reach> reach;
};
