/*
 * Routes the player's crowd through a level. When GameManager reports the level loaded, InitGame
 * readies the crowds, gives guards their zones and then starts the CheckChells routine, so the
 * zones are in place before the first route is searched. While the base cell is Free, the routine
 * gathers the reachable cells and sends the crowd to the nearest; it follows the outcome by
 * polling the cell's curentStatus. The routine runs until IsAlive turns false, which a win, an
 * emptied base cell or a spent dig budget brings about.
 */
#include "crowds/BaseCellController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>

#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/CreatorUtilityMesh.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "flow/GameManager.h"
#include "flow/Upgrades.h"

using namespace engine;
using Status = CharacterCell::CurentStatus;

BURROW_REGISTER(BaseCellController) {
    type.Field("BaseCell", &BaseCellController::BaseCell);
    type.Field("AnotherCells", &BaseCellController::AnotherCells);
    type.Field("IsAlive", &BaseCellController::IsAlive);
    type.Command("SetOllCells", &BaseCellController::SetOllCells);
    type.Command("StartCeckCell", &BaseCellController::StartCeckCell);
}

void BaseCellController::Awake() { Instance = this; }

void BaseCellController::Start() {
    if (!GameManager::Instance) {
        // Without the level flow nobody tells this controller that the level has loaded.
        Log::Error("BaseCellController: no GameManager in the scene; the crowd will not be routed");
        return;
    }
    GameManager::Instance->GameWasLoaded.AddListener(this, &BaseCellController::InitGame);
}

void BaseCellController::OnDestroy() {
    // The manager may be destroyed before this controller when a scene goes down, hence the test.
    if (GameManager::Instance) GameManager::Instance->GameWasLoaded.RemoveListener(this, &BaseCellController::InitGame);
}

void BaseCellController::InitGame() {
    InitCells();
    setUpGuards();
    StartRoutine(CheckChells());
}

void BaseCellController::InitCells() {
    if (BaseCell) {
        BaseCell->SetCharacters();
        // Runs after SetCharacters because CloneFollower initialises each copy itself; the other
        // way round, the copies would be initialised twice.
        addPower(*BaseCell);
    }
    for (size_t i = 0; i < AnotherCells.size(); ++i)
        if (CharacterCell* c = AnotherCells[i].Get()) c->SetCharacters();
}

void BaseCellController::addPower(CharacterCell& base) {
    const int extra = Upgrades::PowerInPlay();
    CharactersController* pattern = base.FollowerPattern();
    if (extra <= 0 || !pattern) return;
    // The newcomers carry on the crowd's sunflower from its middle outward, as
    // the levels lay out their crowds, so they stand in its pit with the others.
    Vec3 centre{};
    int n = 0;
    for (const auto& r : base.CurentCharacters)
        if (CharactersController* c = r.Get()) {
            centre = centre + c->Position();
            ++n;
        }
    centre = centre * (1.f / float(std::max(n, 1)));
    for (int k = 0; k < extra; ++k) {
        // Numbering goes on from n, so newcomers take the slots after those n characters would
        // fill. In a crowd of 12 the first newcomer has i = 12 and stands 0.72 * sqrt(12.5), about
        // 2.55 units, from the centre.
        const float i = float(n + k), a = i * 2.39996f, d = 0.72f * std::sqrt(i + 0.5f);
        base.CloneFollower(*pattern, {centre.x + d * std::cos(a), centre.y, centre.z + d * std::sin(a)});
    }
    Log::Info("Power " + std::to_string(extra) + ": the crowd starts " + std::to_string(base.CharacterCount()) +
              " strong");
}

Routine BaseCellController::CheckChells() {
    while (IsAlive) {
        // A base cell whose object is gone counts as emptied.
        if (!BaseCell || BaseCell->curentStatus != Status::Free) {
            if (!BaseCell || BaseCell->curentStatus == Status::Empty) {
                IsAlive = false;
                break;
            }
            stuckSince = -1;  // a crowd on its way is not stuck
            co_await WaitSeconds{0.4f};
        }
        // A fresh test rather than an else: during the wait above the crowd may have become free,
        // or its object may have gone.
        if (BaseCell && BaseCell->curentStatus == Status::Free) {
            AdmisibleCell(cellsScratch);
            // Called on each pass with a free crowd, not just when stuck, because a reachable cell
            // has to reset the timer.
            watchDirt(cellsScratch.empty());
            if (!cellsScratch.empty()) {
                if (BaseCell->CharacterCount() > 0 && BaseCell->CurentCharacters[0]) {
                    Vec3 p = BaseCell->CurentCharacters[0]->Position();
                    if (CharacterCell* target = GetNearestCell(cellsScratch, p)) BaseCell->GoToCell(target);
                }
                co_await WaitSeconds{0.4f};
            }
        }
        // Gives up the frame on each pass. Without it, a free crowd with no reachable cell would
        // loop here forever.
        co_await EndOfFrame{};
    }
    co_await EndOfFrame{};
}

std::vector<CharacterCell*> BaseCellController::AdmisibleCell() {
    std::vector<CharacterCell*> cells;
    AdmisibleCell(cells);
    return cells;
}

// Answers are cached in reach, one entry per position in AnotherCells. A stored answer is reused
// while everything the search depends on is the same; otherwise CanGoToDestination runs again.
void BaseCellController::AdmisibleCell(std::vector<CharacterCell*>& cells) {
    cells.clear();
    if (!BaseCell) return;
    // The agent CanGoToDestination searches with, and where it stands.
    CharactersController* first = BaseCell->CurentCharacters.empty() ? nullptr : BaseCell->CurentCharacters[0].Get();
    NavAgent* agent = first ? first->Agent.Get() : nullptr;
    const bool keyed = agent && agent->Enabled;
    const uint64_t version = keyed ? agent->SurfaceVersion() : 0;
    const int area = keyed ? agent->SurfaceArea() : -1;
    // Existing entries survive the resize and new ones start with Known false. If the list is
    // reordered, an entry still holds good only where point and avoided zones match, and those fix
    // the answer.
    reach.resize(AnotherCells.size());
    for (size_t i = 0; i < AnotherCells.size(); ++i) {
        CharacterCell* c = AnotherCells[i].Get();
        // A hunter out of its pit is a target where it stands.
        if (!c || (c->curentStatus != Status::Free && c->curentStatus != Status::Hunting)) continue;
        const Vec3 point = c->PointPosition();
        const NavZoneMask avoid = ZonesAvoidedFor(c);
        Reach& r = reach[i];
        // Point is part of the key because a hunting cell moves its point. An area of -1, meaning
        // no usable agent or one without an area, never matches, so such a crowd is searched for
        // anew each time.
        const bool same = r.Known && area >= 0 && r.Version == version && r.Agent == agent && r.Area == area &&
                          r.Avoid == avoid && r.Point == point;
        if (!same)
            r = {area >= 0, BaseCell->CanGoToDestination(point, avoid), version, agent, area, avoid, point};
        if (r.Ok) cells.push_back(c);
    }
}

// Measures straight lines, not path lengths, and expects a list without nulls, as AdmisibleCell
// builds it. An empty list gives null.
CharacterCell* BaseCellController::GetNearestCell(const std::vector<CharacterCell*>& cells, Vec3 curentPos) const {
    float best = std::numeric_limits<float>::infinity();
    size_t index = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        float d = Vec3::Distance(curentPos, cells[i]->PointPosition());
        // Strictly nearer: of equal distances the earlier cell stays.
        if (d < best) {
            index = i;
            best = d;
        }
    }
    return index < cells.size() ? cells[index] : nullptr;
}

// A beaten cell no longer counts as an enemy because SetEmpty turns its type to None. One
// remaining Enemy cell is enough to return without a win.
void BaseCellController::CheckForWin() {
    for (size_t i = 0; i < AnotherCells.size(); ++i)
        if (CharacterCell* c = AnotherCells[i].Get(); c && c->CellType == CharacterType::Enemy) return;
    if (GameManager::Instance) {
        int survivors = 0;
        if (BaseCell)
            for (auto& c : BaseCell->CurentCharacters)
                if (c) ++survivors;
        // The level's own brush: the editor's authoring brush paints, it does not play.
        int dug = -1;
        // The count stays -1 when no playing brush exists, which sets that case apart from a brush
        // that dug nothing. Brushes that dug 5 and 7 take it from -1 to 5 and then 12.
        if (Scene* scene = gameObject() ? gameObject()->GetScene() : Scene::Current())
            for (DrowPatchController* b : scene->FindObjectsOfType<DrowPatchController>())
                if (!dynamic_cast<CreatorUtilityMesh*>(b)) dug = std::max(dug, 0) + b->SandDug;
        GameManager::Instance->Win(survivors, dug);
    }
    if (BaseCell) BaseCell->SetWin();
    IsAlive = false;
}

void BaseCellController::SetOllCells() {
    AnotherCells.clear();
    Scene* s = gameObject() ? gameObject()->GetScene() : Scene::Current();
    if (!s) return;
    // Scene order: depth first through the roots, as the level lists its objects.
    for (CharacterCell* c : s->FindObjectsOfType<CharacterCell>())
        if (!(BaseCell == c)) AnotherCells.emplace_back(c);
}

// The routine ends at once while IsAlive is false, so a restart after a win or loss needs the flag
// set first.
void BaseCellController::StartCeckCell() { StartRoutine(CheckChells()); }

// Guards ----------------------------------------------------------------------

void BaseCellController::setUpGuards() {
    // Zone numbers count guards, not cells, so ordinary cells between them use none up. Guards
    // beyond the limit stay in the level without a zone.
    int next = 0;
    for (size_t i = 0; i < AnotherCells.size(); ++i) {
        CharacterCell* c = AnotherCells[i].Get();
        if (!c || !c->IsGuard()) continue;
        if (next >= NavMaxZones) {
            Log::Error("BaseCellController: more than " + std::to_string(NavMaxZones) + " guards; " +
                       c->gameObject()->Name + " does not block its pit");
            continue;
        }
        c->SetGuardZone(next);
        ++next;
    }
}

NavZoneMask BaseCellController::ZonesAvoidedFor(const CharacterCell* target) const {
    // A guard holds its zone from setUpGuards until it is beaten (SetEmpty clears it).
    NavZoneMask m = 0;
    // With guards in zones 0, 1 and 2, a walk to the guard in zone 1 avoids 1 | 4 = 5, while a
    // walk to an unguarded cell avoids 7. Leaving out the target's zone is what lets the crowd
    // enter that pit.
    for (size_t i = 0; i < AnotherCells.size(); ++i)
        if (const CharacterCell* c = AnotherCells[i].Get(); c && c != target && c->GuardZone() >= 0)
            m |= NavZoneMask(1u << c->GuardZone());
    return m;
}

// Dig budget ------------------------------------------------------------------

void BaseCellController::watchDirt(bool stuck) {
    DrowPatchController* brush = DrowPatchController::Instance.Get();
    // A reachable cell, a missing brush or any budget other than 0 stops the countdown and
    // discards the time already counted.
    if (!stuck || !brush || brush->DigBudget != 0) {
        stuckSince = -1;
        return;
    }
    // A negative stuckSince means no countdown is running. With the default 3 seconds, a crowd
    // stuck from game time 10 loses at 13.
    if (stuckSince < 0) stuckSince = Time::GameTime();
    if (Time::GameTime() - stuckSince < OutOfDirtSeconds) return;
    stuckSince = -1;
    IsAlive = false;
    if (GameManager::Instance) GameManager::Instance->Lose("Out of dirt");
}
