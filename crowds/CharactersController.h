#pragma once
// One character of a crowd: walks where its cell sends it, joins the cell that
// eats its crowd, and plays its part in the fights the fight controller sets up
// (a real fight ends with damage to both sides, a fake one only follows a partner
// until it is dead).

#include "crowds/CharacterType.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"

namespace engine {
class NavAgent;
}
class CharacterCell;
class CharacterAnimationController;
class CharacterVisual;

class CharactersController : public engine::Component {
    BURROW_COMPONENT(CharactersController)
public:
    // Hides Object::IsAlive() on purpose: the game's own life flag, set at start
    // and cleared by Dead (the scene object lives on for 1.5 s after that).
    bool IsAlive = false;
    bool IsFree = false;
    bool IsFight = false;
    CharacterType CurentType = CharacterType::None;
    static inline float FightDistance = 1.5f;
    /// An approach that has come no closer by ApproachProgress (world units) for
    /// ApproachPatience seconds of game time gives up and fights from there.
    /// Fighters queued behind other fights (a crowd round the boss) stood still
    /// for up to 14 s in the shipped levels and then got through; the patience
    /// stays above that so only an approach that never would is cut short.
    static inline float ApproachProgress = 0.1f;
    static inline float ApproachPatience = 20.0f;
    engine::Ref<CharacterCell> Cells;
    engine::Ref<engine::NavAgent> Agent;
    engine::Ref<CharacterAnimationController> animController;
    engine::Ref<CharacterVisual> VisualEvect;
    /// For views (sound, hit effects): a real fight's pair meets, with the
    /// enemy (absent when its object is gone); a character dies.
    static inline engine::Signal<CharactersController&, CharactersController*> Clashed;
    static inline engine::Signal<CharactersController&> Died;

    void Init();
    void Move(engine::Vec3 cellPositionPosition);
    void Collected(CharacterCell* characterCell);
    void SetWin();
    void GoFight(CharactersController* enemy, float DeadTime);
    void GoFackeFight(CharactersController* enemy, float DeadTime);
    void Fight(CharactersController* enemy, float DeadTime);
    void FackeFight(CharactersController* enemy);
    void KillEnemy(CharactersController* enemy);
    void SetFree();
    virtual void DealDamage();
    void Dead();

    engine::Vec3 Position() const { return transform()->Position(); }

protected:
    void Start() override;

private:
    engine::Routine WaitForEnemyPosition(engine::Ref<CharactersController> enemy, engine::CalbackIe call);
    engine::Routine WaitFortimeAtEnemy(engine::Ref<CharactersController> enemy, float time, engine::CalbackIe call);
    engine::Routine WaitForFackeFightEnded(engine::Ref<CharactersController> enemy);
    void setDestination(engine::Vec3 p);
};
