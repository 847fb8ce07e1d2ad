#include "crowds/CharactersController.h"

#include <limits>

#include "crowds/CharacterAnimationController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharacterVisual.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "flow/RumbleManager.h"

using namespace engine;
using RumblePlugin::ImpactFeedback;
using RumblePlugin::RumbleManager;

BURROW_REGISTER(CharactersController) {
    type.Field("Cells", &CharactersController::Cells);
    type.Field("Agent", &CharactersController::Agent);
    type.Field("animController", &CharactersController::animController);
    type.Field("VisualEvect", &CharactersController::VisualEvect);
}

void CharactersController::Start() {
    IsAlive = true;
    if (!Agent) Agent = GetComponent<NavAgent>();
    if (!animController) animController = GetComponent<CharacterAnimationController>();
}

void CharactersController::setDestination(Vec3 p) {
    if (Agent) Agent->SetDestination(p);
}

void CharactersController::Init() {
    if (Agent) Agent->Enabled = true;
}

void CharactersController::Move(Vec3 cellPositionPosition) {
    setDestination(cellPositionPosition);
    if (animController) animController->CalculateMoveType();
}

void CharactersController::Collected(CharacterCell* characterCell) {
    if (VisualEvect) VisualEvect->Colored();
    Cells = characterCell;
    characterCell->AddCharacter(this);
    RumbleManager::Impact(ImpactFeedback::Light);
}

void CharactersController::SetWin() {
    if (animController) animController->SetWin();
}

void CharactersController::GoFight(CharactersController* enemy, float DeadTime) {
    IsFight = true;
    Ref<CharactersController> e(enemy);
    StartRoutine(WaitForEnemyPosition(e, CalbackIe([this, e, DeadTime] { Fight(e.Get(), DeadTime); })));
}

void CharactersController::GoFackeFight(CharactersController* enemy, float DeadTime) {
    (void)DeadTime;
    IsFight = true;
    Ref<CharactersController> e(enemy);
    StartRoutine(WaitForEnemyPosition(e, CalbackIe([this, e] { FackeFight(e.Get()); })));
}

Routine CharactersController::WaitForEnemyPosition(Ref<CharactersController> enemy, CalbackIe call) {
    if (animController) animController->CalculateMoveType();
    if (enemy) {
        // Crowd avoidance can hold a fighter for good off an enemy that other
        // characters have boxed in, and then the fight would never start. A
        // fighter that has come no closer for a while fights from where it
        // stands; closer counts in a straight line or along its path, so a
        // detour round a wall is not taken for being stuck.
        float nearest = std::numeric_limits<float>::infinity(), shortestPath = nearest;
        float lastProgress = Time::GameTime();
        while (true) {
            float distance = Vec3::Distance(Position(), enemy->Position());
            if (distance <= FightDistance) break;
            float path = Agent ? Agent->RemainingDistance() : 0.f;
            bool closer = distance < nearest - ApproachProgress;
            // No path yet reads as 0: no news either way.
            bool alongPath = path > 0 && path < shortestPath - ApproachProgress;
            if (closer || alongPath) lastProgress = Time::GameTime();
            if (closer) nearest = distance;
            if (alongPath) shortestPath = path;
            if (Time::GameTime() - lastProgress >= ApproachPatience) break;
            setDestination(enemy->Position());
            co_await WaitSeconds{0.3f};
            co_await EndOfFrame{};
            if (!enemy || !enemy->IsAlive) break;
        }
    }
    if (call.HasListeners()) call.Invoke();
}

void CharactersController::Fight(CharactersController* enemy, float DeadTime) {
    if (animController) animController->SetFight();
    // An enemy whose object is already gone gets no animation; the fight still
    // runs its time and its damage step, which costs this fighter its life.
    if (enemy && enemy->animController) enemy->animController->SetFight();
    RumbleManager::Impact(ImpactFeedback::Light);
    Clashed.Emit(*this, enemy);
    Ref<CharactersController> e(enemy);
    StartRoutine(WaitFortimeAtEnemy(e, DeadTime, CalbackIe([this, e] { KillEnemy(e.Get()); })));
}

Routine CharactersController::WaitFortimeAtEnemy(Ref<CharactersController> enemy, float time, CalbackIe call) {
    // Real time: the fight runs on while the game is paused (time scale 0).
    float start = Time::RealTimeSinceStartup();
    while (Time::RealTimeSinceStartup() - start < time) {
        if (enemy) setDestination(enemy->Position());
        co_await EndOfFrame{};
    }
    if (call.HasListeners()) call.Invoke();
}

void CharactersController::KillEnemy(CharactersController* enemy) {
    if (enemy) enemy->DealDamage();
    DealDamage();
}

void CharactersController::FackeFight(CharactersController* enemy) {
    if (animController) animController->SetFight();
    RumbleManager::Impact(ImpactFeedback::Light);
    StartRoutine(WaitForFackeFightEnded(Ref<CharactersController>(enemy)));
}

Routine CharactersController::WaitForFackeFightEnded(Ref<CharactersController> enemy) {
    if (enemy) {
        while (enemy->IsAlive) {
            co_await WaitSeconds{0.1f};
            co_await EndOfFrame{};
            if (!enemy || !enemy->IsAlive) break;
            setDestination(enemy->Position());
        }
    }
    SetFree();
}

void CharactersController::SetFree() {
    IsFree = true;
    IsFight = false;
    if (animController) {
        animController->SetFree();
        animController->CalculateMoveType();
    }
    setDestination(Position());
}

void CharactersController::DealDamage() { Dead(); }

void CharactersController::Dead() {
    if (!IsAlive) return;
    if (VisualEvect) VisualEvect->Dead();
    if (animController) animController->SetDead();
    RumbleManager::Impact(ImpactFeedback::Light);
    IsFight = false;
    IsAlive = false;
    if (Cells) Cells->RemoveCharacter(this);
    if (Agent) Agent->Enabled = false;
    Died.Emit(*this);
    Destroy(gameObject(), 1.5f);
}
