#pragma once
// A place on the level that holds one crowd: the player's base crowd, a
// collectable crowd, an enemy crowd or the boss. Only the base cell moves: it
// sends its characters to another cell, watches for their arrival and then eats
// or fights that cell.

#include <vector>

#include "crowds/CharacterType.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"
#include "engine/nav/NavSettings.h"

class CharactersController;
namespace engine {
class NavAgent;
}

class CharacterCell : public engine::Component {
    BURROW_COMPONENT(CharacterCell)
public:
    enum class CurentStatus : int32_t {
        None = 0,      // never set by the game
        Move = 1,      // walking to another cell
        Waithing = 2,  // arrived, eating or fighting
        Free = 3,      // idle: can be targeted, or (the base cell) sent on
        Empty = 4,     // the crowd is gone
        Hunting = 5,   // a hunter out of its pit, walking toward the player's crowd
    };

    engine::Ref<engine::GameObject> CellPosition;
    std::vector<engine::Ref<CharactersController>> CurentCharacters;
    CharacterType CellType = CharacterType::None;
    static inline float DistanceToCollect = 5.0f;
    static inline float DistanceToFight = 5.0f;
    CurentStatus curentStatus = CurentStatus::Free;
    /// For views (the target marker): the cell this crowd was last sent to,
    /// cleared on arrival. Not authored; the game never reads it.
    engine::Ref<CharacterCell> HeadingTo;
    bool BossCell = false;
    /// A guard (an enemy with GuardRadius > 0): the dug cells within this many
    /// cells of its point are its pit, which the player's crowd may walk through
    /// only on its way to the guard itself, until the guard is beaten.
    float GuardRadius = 0;
    /// A hunter (an enemy): once a trench joins its pit to the player's crowd it
    /// leaves the pit and walks the trenches toward the player's lead character.
    bool Hunter = false;
    // Not authored: the crowd counter adds its "add" animation at run time.
    engine::EventHook EatAnotherCell;
    /// For views (the pop and its sound): this cell is about to take in the
    /// crowd of the other one, whose characters still stand where they were.
    static inline engine::Signal<CharacterCell&, CharacterCell&> Eating;
    /// For views: a hunter sets off (its war cry); a fight against a guard starts
    /// or the guard falls (its clang; true when it fell).
    static inline engine::Signal<CharacterCell&> HuntStarted;
    static inline engine::Signal<CharacterCell&, bool> GuardStruck;

    void SetCharacters();
    /// Whether the crowd can walk to position, keeping out of the given guards'
    /// pits (navigation zones).
    bool CanGoToDestination(engine::Vec3 position, engine::NavZoneMask avoidZones = 0);
    void GoToCell(CharacterCell* cell);
    void ArriveToCell(CharacterCell* cell);
    void EatCell(CharacterCell* cell);
    void FightCell(CharacterCell* cell);
    void SetFree();
    void SetEmpty();
    void AddCharacter(CharactersController* chars);
    /// The member new ones are copied from: a follower (the lead carries the
    /// progress runner) still alive; the lead when alone; null when nobody is.
    CharactersController* FollowerPattern() const;
    /// A new member of this crowd at `at`, a copy of pattern, set up and added
    /// to the crowd; null when it could not be made.
    CharactersController* CloneFollower(CharactersController& pattern, engine::Vec3 at);
    void RemoveCharacter(CharactersController* chars);
    void SetWin();

    // The cell's point: where its visitors are sent and distances are measured to.
    engine::Vec3 PointPosition() const;
    int CharacterCount() const { return int(CurentCharacters.size()); }

    bool IsGuard() const { return CellType == CharacterType::Enemy && GuardRadius > 0; }
    /// The navigation zone that keeps others out of this guard's pit; -1 when none is set.
    int GuardZone() const { return guardZone; }
    /// Marks this guard's pit as zone z on the surface its crowd stands on.
    bool SetGuardZone(int z);
    /// Whether the two crowds stand on ground joined by trenches.
    bool ConnectedTo(const CharacterCell& other) const;
    /// The first character that still exists, or null.
    CharactersController* Lead() const;

private:
    void clearGuardZone();
    engine::Routine Hunt();
    // A hunter that reached the player's crowd: both stop where they stand and fight.
    void meetHunted(CharacterCell& base);
    void standStill();
    int guardZone = -1;
    engine::Ref<engine::NavAgent> guardAgent;  // stands on the surface that holds the zone
    engine::Routine WaitForMove(engine::Ref<CharacterCell> cell, float Distance, engine::CalbackIe call);

    // Reused by every reachability test: the routing asks once per candidate
    // cell per frame and must not allocate each time.
    engine::NavPath pathScratch;
};
