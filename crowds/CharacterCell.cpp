#include "crowds/CharacterCell.h"

#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavAgent.h"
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
               {"Empty", CharacterCell::CurentStatus::Empty}});
    type.Field("BossCell", &CharacterCell::BossCell);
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
        c->Cells = this;
        c->CurentType = CellType;
        c->Init();
    }
}

bool CharacterCell::CanGoToDestination(Vec3 position) {
    pathScratch.Clear();
    // The first character's agent stands for the whole crowd.
    CharactersController* first = CurentCharacters.empty() ? nullptr : CurentCharacters[0].Get();
    if (!first) return false;
    NavAgent* agent = first->Agent.Get();
    if (!agent || !agent->Enabled) return false;
    // No polygon of the crowd's area within reach of the point: no path can end near it,
    // and the search that would find that out explores the whole dug network first.
    if (!agent->MayEndNear(position, 1.0f)) return false;
    if (!agent->CalculatePath(position, pathScratch)) return false;
    // A found path without corners ends nowhere: treat it as unreachable.
    if (pathScratch.Corners.empty()) return false;
    return Vec3::Distance(pathScratch.Corners.back(), position) < 1.0f;
}

void CharacterCell::GoToCell(CharacterCell* cell) {
    if (!cell) return;
    curentStatus = CurentStatus::Move;
    HeadingTo = Ref<CharacterCell>(cell);
    float distance = cell->CellType == CharacterType::Collectable ? DistanceToCollect : DistanceToFight;
    Vec3 p = cell->PointPosition();
    for (size_t i = 0; i < CurentCharacters.size(); ++i)
        if (CharactersController* c = CurentCharacters[i].Get()) c->Move(p);
    Ref<CharacterCell> target(cell);
    CalbackIe call([this, target] {
        if (target) ArriveToCell(target.Get());
    });
    StartRoutine(WaitForMove(target, distance, std::move(call)));
}

Routine CharacterCell::WaitForMove(Ref<CharacterCell> cell, float Distance, CalbackIe call) {
    bool Continue = true;
    while (Continue) {
        if (!cell) break;
        bool examined = false;
        // By index: the list may not change while moving, but a stale iterator must never be touched.
        for (size_t i = 0; i < CurentCharacters.size(); ++i) {
            examined = true;
            CharactersController* c = CurentCharacters[i].Get();
            if (c && cell && Vec3::Distance(c->transform()->Position(), cell->PointPosition()) < Distance) {
                Continue = false;
                break;
            }
            co_await EndOfFrame{};
        }
        // A crowd with nobody left to examine would spin without ever yielding.
        if (Continue && !examined) co_await EndOfFrame{};
    }
    if (call.HasListeners()) call.Invoke();
    co_await NextFrame{};
}

void CharacterCell::ArriveToCell(CharacterCell* cell) {
    curentStatus = CurentStatus::Waithing;
    HeadingTo = {};
    if (cell->CellType == CharacterType::Collectable) EatCell(cell);
    if (cell->CellType == CharacterType::Enemy) FightCell(cell);
}

void CharacterCell::EatCell(CharacterCell* cell) {
    Eating.Emit(*this, *cell);
    for (size_t i = 0; i < cell->CurentCharacters.size(); ++i)
        if (CharactersController* c = cell->CurentCharacters[i].Get()) c->Collected(this);
    RumbleManager::Impact(ImpactFeedback::Medium);
    cell->SetEmpty();
    curentStatus = CurentStatus::Free;
    EatAnotherCell.Invoke();
}

void CharacterCell::FightCell(CharacterCell* cell) {
    if (FightController::Instance) FightController::Instance->Fight(this, cell);
}

void CharacterCell::SetFree() { curentStatus = CurentStatus::Free; }

void CharacterCell::SetEmpty() {
    CellType = CharacterType::None;
    curentStatus = CurentStatus::Empty;
    CurentCharacters.clear();
}

void CharacterCell::AddCharacter(CharactersController* chars) {
    for (auto& r : CurentCharacters)
        if (r.RawObject() == chars) return;
    CurentCharacters.emplace_back(chars);
}

void CharacterCell::RemoveCharacter(CharactersController* chars) {
    for (auto it = CurentCharacters.begin(); it != CurentCharacters.end(); ++it)
        if (it->RawObject() == chars) {
            CurentCharacters.erase(it);
            return;
        }
}

void CharacterCell::SetWin() {
    for (size_t i = 0; i < CurentCharacters.size(); ++i)
        if (CharactersController* c = CurentCharacters[i].Get()) c->SetWin();
}
