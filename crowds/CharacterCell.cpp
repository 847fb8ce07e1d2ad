/*
 * Holds one crowd and runs what crowds do to each other: walk, eat, fight, guard and hunt.
 * GoToCell sends the characters off and starts WaitForMove, which ends in ArriveToCell; from there
 * a collectable cell is eaten and an enemy cell goes to FightController. curentStatus ties the
 * parts together: BaseCellController sends its crowd out only while it is Free, and a hunt runs
 * only while its cell is Hunting. An Enemy cell marked Hunter runs its own routine, which can
 * bring the fight to the player's crowd instead.
 */
#include "crowds/CharacterCell.h"

#include <algorithm>
#include <limits>

#include "crowds/BaseCellController.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavWorld.h"
#include "flow/FinishPlace.h"
#include "flow/RumbleManager.h"

using namespace engine;
using RumblePlugin::ImpactFeedback;
using RumblePlugin::RumbleManager;

BURROW_REGISTER(CharacterCell) {
    type.Field("CellPosition", &CharacterCell::CellPosition);
    type.Field("CurentCharacters", &CharacterCell::CurentCharacters);
    type.Enum("CellType", &CharacterCell::CellType,
              {{"None", CharacterType::None},
               {"Player", CharacterType::Player},
               {"Enemy", CharacterType::Enemy},
               {"Collectable", CharacterType::Collectable}});
    type.Enum("curentStatus", &CharacterCell::curentStatus,
              {{"None", CharacterCell::CurentStatus::None},
               {"Move", CharacterCell::CurentStatus::Move},
               {"Waithing", CharacterCell::CurentStatus::Waithing},
               {"Free", CharacterCell::CurentStatus::Free},
               {"Empty", CharacterCell::CurentStatus::Empty},
               {"Hunting", CharacterCell::CurentStatus::Hunting}});
    type.Field("BossCell", &CharacterCell::BossCell);
    type.Field("GuardRadius", &CharacterCell::GuardRadius, {0, 1000});
    type.Field("Hunter", &CharacterCell::Hunter);
}

Vec3 CharacterCell::PointPosition() const {
    // A cell authored without its point measures from its own object.
    if (CellPosition) return CellPosition->transform()->Position();
    return gameObject() ? gameObject()->transform()->Position() : Vec3{};
}

void CharacterCell::SetCharacters() {
    for (size_t i = 0; i < CurentCharacters.size(); ++i) {
        CharactersController* c = CurentCharacters[i].Get();
        if (!c) continue;
        // Owner and type are set before Init, the same order CloneFollower keeps, so Init finds
        // them in place.
        c->Cells = this;
        c->CurentType = CellType;
        c->Init();
    }
    if (Hunter && CellType == CharacterType::Enemy) StartRoutine(Hunt());
}

bool CharacterCell::CanGoToDestination(Vec3 position, NavZoneMask avoidZones) {
    // Cleared ahead of the early returns, so a failed call leaves no corners of an earlier path
    // behind.
    pathScratch.Clear();
    // The first character's agent stands for the whole crowd.
    CharactersController* first = CurentCharacters.empty() ? nullptr : CurentCharacters[0].Get();
    if (!first) return false;
    NavAgent* agent = first->Agent.Get();
    if (!agent || !agent->Enabled) return false;
    // No polygon of the crowd's area within reach of the point: no path can end near it,
    // and the search that would find that out explores the whole dug network first.
    if (!agent->MayEndNear(position, 1.0f)) return false;
    if (!agent->CalculatePath(position, pathScratch, avoidZones)) return false;
    // A found path without corners ends nowhere: treat it as unreachable.
    if (pathScratch.Corners.empty()) return false;
    // A path can be found and still stop short of the point, so its last corner decides: 0.9 units
    // away is reachable, exactly 1.0 is not.
    return Vec3::Distance(pathScratch.Corners.back(), position) < 1.0f;
}

void CharacterCell::GoToCell(CharacterCell* cell) {
    if (!cell) return;
    // Set before the routine starts, so the routing loop sees a crowd under way and does not send
    // it again.
    curentStatus = CurentStatus::Move;
    HeadingTo = Ref<CharacterCell>(cell);
    float distance = cell->CellType == CharacterType::Collectable ? DistanceToCollect : DistanceToFight;
    Vec3 p = cell->PointPosition();
    // The walk keeps out of the pits of the guards it is not going to fight.
    const NavZoneMask avoid = BaseCellController::Instance ? BaseCellController::Instance->ZonesAvoidedFor(cell) : 0;
    for (size_t i = 0; i < CurentCharacters.size(); ++i)
        if (CharactersController* c = CurentCharacters[i].Get()) {
            // Has to come before Move, so the walk ordered there is already bound by the zones.
            if (c->Agent) c->Agent->AvoidZones = avoid;
            c->Move(p);
        }
    // Held as a Ref because the cell may be destroyed during the walk; the callback tests it
    // before use.
    Ref<CharacterCell> target(cell);
    CalbackIe call([this, target] {
        if (target) ArriveToCell(target.Get());
    });
    StartRoutine(WaitForMove(target, distance, std::move(call)));
}

// Looks at one character per frame, so in a crowd of 30 each gets its turn about every 30 frames.
// The first one found nearer than Distance ends the wait for the whole crowd.
Routine CharacterCell::WaitForMove(Ref<CharacterCell> cell, float Distance, CalbackIe call) {
    bool Continue = true;
    while (Continue) {
        if (!cell) break;
        bool examined = false;
        // By index: the list may not change while moving, but a stale iterator must never be touched.
        for (size_t i = 0; i < CurentCharacters.size(); ++i) {
            examined = true;
            CharactersController* c = CurentCharacters[i].Get();
            // The cell's point is read anew for each test, since a hunting cell carries its point
            // along.
            if (c && cell && Vec3::Distance(c->transform()->Position(), cell->PointPosition()) < Distance) {
                Continue = false;
                break;
            }
            co_await EndOfFrame{};
        }
        // A crowd with nobody left to examine would spin without ever yielding.
        if (Continue && !examined) co_await EndOfFrame{};
    }
    // Also reached when the cell has gone, which is why GoToCell's callback checks its target.
    if (call.HasListeners()) call.Invoke();
    co_await NextFrame{};
}

void CharacterCell::ArriveToCell(CharacterCell* cell) {
    // Waithing keeps the routing loop from sending the crowd on, and tells hunters that it is
    // busy.
    curentStatus = CurentStatus::Waithing;
    HeadingTo = {};
    // A hunter caught up with stops hunting and stands for the fight.
    if (cell->curentStatus == CurentStatus::Hunting) {
        cell->curentStatus = CurentStatus::Waithing;
        cell->standStill();
    }
    if (cell->CellType == CharacterType::Collectable) EatCell(cell);
    // EatCell has turned an eaten cell's type to None by now, so it does not go on to a fight.
    if (cell->CellType == CharacterType::Enemy) FightCell(cell);
}

void CharacterCell::EatCell(CharacterCell* cell) {
    // Sent before anything is collected, so listeners still find the eaten crowd in its cell.
    Eating.Emit(*this, *cell);
    for (size_t i = 0; i < cell->CurentCharacters.size(); ++i)
        if (CharactersController* c = cell->CurentCharacters[i].Get()) c->Collected(this);
    RumbleManager::Impact(ImpactFeedback::Medium);
    // Has to follow the loop, because it clears the list being walked.
    cell->SetEmpty();
    // Lets the routing loop pick the next target. It precedes EatAnotherCell, whose listeners
    // therefore see the crowd free.
    curentStatus = CurentStatus::Free;
    EatAnotherCell.Invoke();
}

void CharacterCell::FightCell(CharacterCell* cell) {
    // False reports a guard being struck; clearGuardZone sends the same signal with true once the
    // zone is given up.
    if (cell->IsGuard()) GuardStruck.Emit(*cell, false);
    if (FightController::Instance) FightController::Instance->Fight(this, cell);
}

void CharacterCell::SetFree() { curentStatus = CurentStatus::Free; }

void CharacterCell::SetEmpty() {
    // Comes first, so GuardStruck listeners still see the cell's type and characters as they were.
    clearGuardZone();
    CellType = CharacterType::None;
    curentStatus = CurentStatus::Empty;
    CurentCharacters.clear();
}

// A character already listed is not added again; a second entry would have it counted and ordered
// about twice.
void CharacterCell::AddCharacter(CharactersController* chars) {
    for (auto& r : CurentCharacters)
        if (r.RawObject() == chars) return;
    CurentCharacters.emplace_back(chars);
}

// Walks from the back and stops at the last living character without a FinishPlace. If each living
// one carries it, the frontmost of them is returned as a fallback, and with nobody alive the
// result is null. For A with, B without and C with a FinishPlace, C is noted first and then
// replaced by B.
CharactersController* CharacterCell::FollowerPattern() const {
    CharactersController* pattern = nullptr;
    for (size_t i = CurentCharacters.size(); i-- > 0;)
        if (CharactersController* c = CurentCharacters[i].Get(); c && c->IsAlive) {
            pattern = c;
            if (!c->GetComponent<FinishPlace>()) break;
        }
    return pattern;
}

CharactersController* CharacterCell::CloneFollower(CharactersController& pattern, Vec3 at) {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    GameObject* o = scene->Instantiate(pattern.gameObject(), at, pattern.transform()->Rotation());
    if (!o) return nullptr;
    // FollowerPattern can fall back to a character with a FinishPlace, so the copy's own is
    // removed to leave a plain follower.
    if (auto* runner = o->GetComponent<FinishPlace>()) Destroy(runner);
    auto* c = o->GetComponent<CharactersController>();
    if (!c) return nullptr;
    c->Cells = this;
    c->CurentType = CellType;
    c->Init();
    AddCharacter(c);
    return c;
}

void CharacterCell::RemoveCharacter(CharactersController* chars) {
    for (auto it = CurentCharacters.begin(); it != CurentCharacters.end(); ++it)
        if (it->RawObject() == chars) {
            CurentCharacters.erase(it);
            // Erasing invalidates the iterator, so the loop must not go on. One removal is enough,
            // as AddCharacter lists nobody twice.
            return;
        }
}

void CharacterCell::SetWin() {
    for (size_t i = 0; i < CurentCharacters.size(); ++i)
        if (CharactersController* c = CurentCharacters[i].Get()) c->SetWin();
}

// Skips entries whose character has gone, unlike CanGoToDestination, which looks at the first
// entry alone.
CharactersController* CharacterCell::Lead() const {
    for (const auto& r : CurentCharacters)
        if (CharactersController* c = r.Get()) return c;
    return nullptr;
}

// Guards ----------------------------------------------------------------------

bool CharacterCell::SetGuardZone(int z) {
    CharactersController* lead = Lead();
    NavWorld* world = lead && lead->Agent ? lead->Agent->World() : nullptr;
    // The tests come before the old zone is cleared, so a refused call leaves an existing zone
    // standing.
    if (!world || z < 0 || z >= NavMaxZones) return false;
    clearGuardZone();
    world->SetZone(z, PointPosition(), GuardRadius);
    guardZone = z;
    // Kept apart from the list so that clearGuardZone can still reach the surface once the
    // fighters have left it.
    guardAgent = lead->Agent;
    return true;
}

void CharacterCell::clearGuardZone() {
    if (guardZone < 0) return;
    const int z = guardZone;
    // Reset before the zone is cleared and the signal sent, so a second call, even from a
    // GuardStruck listener, returns at once. It also takes the zone out of ZonesAvoidedFor.
    guardZone = -1;
    // The zone lives on the surface the guard's crowd stood on (its fighters are gone from the list by now).
    if (NavWorld* world = guardAgent ? guardAgent->World() : nullptr) world->ClearZone(z);
    guardAgent = nullptr;
    GuardStruck.Emit(*this, true);
}

// Hunters ---------------------------------------------------------------------

bool CharacterCell::ConnectedTo(const CharacterCell& other) const {
    CharactersController* a = Lead();
    CharactersController* b = other.Lead();
    if (!a || !b || !a->Agent || !b->Agent) return false;
    const int area = a->Agent->SurfaceArea();
    // Two agents without an area would both read -1, and equality alone would call them connected.
    return area >= 0 && area == b->Agent->SurfaceArea();
}

void CharacterCell::standStill() {
    // Each agent is sent to where it already stands, which replaces its old destination while
    // leaving the agent enabled.
    for (const auto& r : CurentCharacters)
        if (CharactersController* c = r.Get(); c && c->Agent) c->Agent->SetDestination(c->Position());
}

// Stopping the base cell's routines drops its pending WaitForMove, whose callback could otherwise
// start a second encounter on arrival. The hunt itself runs on this cell and is not stopped by
// that.
void CharacterCell::meetHunted(CharacterCell& base) {
    // The player's crowd stops its walk where it is: the fight runs here.
    base.StopAllRoutines();
    // Both cells turn Waithing before the fight begins: the base so that it is not routed away,
    // this one so that it no longer counts as hunting.
    base.curentStatus = CurentStatus::Waithing;
    curentStatus = CurentStatus::Waithing;
    standStill();
    base.FightCell(this);
}

Routine CharacterCell::Hunt() {
    // In the pit until a trench joins it to the player's crowd.
    while (true) {
        // Tested on each frame of the wait: a cell that has been emptied, or whose status has left
        // Free, gives up hunting for good.
        if (CellType != CharacterType::Enemy || curentStatus != CurentStatus::Free) co_return;
        BaseCellController* routing = BaseCellController::Instance.Get();
        CharacterCell* base = routing ? routing->BaseCell.Get() : nullptr;
        if (base && base->CharacterCount() > 0 && ConnectedTo(*base)) break;
        co_await EndOfFrame{};
    }
    curentStatus = CurentStatus::Hunting;
    HuntStarted.Emit(*this);
    float nextOrder = 0;
    // ArriveToCell ends this loop from outside by setting Waithing when the player's crowd gets
    // here first.
    while (curentStatus == CurentStatus::Hunting) {
        BaseCellController* routing = BaseCellController::Instance.Get();
        CharacterCell* base = routing ? routing->BaseCell.Get() : nullptr;
        CharactersController* lead = Lead();
        CharactersController* prey = base ? base->Lead() : nullptr;
        if (!lead || !prey || base->curentStatus == CurentStatus::Empty) break;
        // The cell's point is where its crowd is: routing measures to it.
        if (CellPosition) CellPosition->transform()->SetPosition(lead->Position());
        // The nearest pair of the two crowds.
        float nearest = std::numeric_limits<float>::infinity();
        // Compares each hunter with each of the hunted, so 20 against 30 means 600 distances a
        // frame. Any close pair may start the fight, not just the two leads.
        for (const auto& h : CurentCharacters)
            if (CharactersController* a = h.Get())
                for (const auto& p : base->CurentCharacters)
                    if (CharactersController* b = p.Get())
                        nearest = std::min(nearest, Vec3::Distance(a->Position(), b->Position()));
        const bool busy = base->curentStatus == CurentStatus::Waithing;
        // Only a crowd that is not Waithing can be met; one in a fight is left to finish it.
        if (!busy && nearest <= CharactersController::FightDistance) {
            meetHunted(*base);
            break;
        }
        if (busy && nearest <= DistanceToFight) {
            // Another fight runs: wait beside it until it is over.
            standStill();
            // Makes the next order due at once, so the chase resumes on the first frame after the
            // other fight instead of up to 0.3 seconds later.
            nextOrder = 0;
        } else if (Time::GameTime() >= nextOrder) {
            for (const auto& r : CurentCharacters)
                if (CharactersController* c = r.Get()) c->Move(prey->Position());
            // Spaces the orders out: after one at 5.0 the next is due at 5.3, and in between the
            // hunters head for where the prey stood.
            nextOrder = Time::GameTime() + 0.3f;
        }
        co_await EndOfFrame{};
    }
}
